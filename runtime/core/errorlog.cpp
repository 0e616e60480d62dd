// Error numbers, debug positions and the error log.
#include <tarnex/frame.h>

#include <cstring>
#include <string>

#include "platform/platform.h"

namespace __TARNEX__ {

double __g_error = 0, __g_errorline = 0, __g_debugline = 0, __g_debugfile = 0;

void __Error(double code) {
    __g_error = code;
    __g_errorline = __g_debugline;
}

void __dLn(double file, double line) {
    __g_debugfile = file;
    __g_debugline = line;
}

namespace {

// A fallback of the temporary directory is said in the log it then holds.
const bool g_tempDirNoticeSet = (plat::SetTempDirNotice(&LogLine), true);

}  // namespace

WyStr ErrorLogPath() {
    std::string dir = plat::TempDir();
    if (dir.empty()) return WyStr();
    return WyStr((dir + "ErrorLog.txt").c_str());
}

void LogLine(const char* text) {
    WyStr path = ErrorLogPath();
    if (!path.c_str()[0]) return;  // no private directory: the entry is lost
    std::string line = text ? text : "null";
    line += "\r\n";
    plat::AppendToFile(path.c_str(), line.data(), line.size());
}

}  // namespace __TARNEX__
