// Error numbers, debug positions and the error log.
#include <tarnex/frame.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "core/report.h"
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

namespace {

int g_exitStatus = 0;
bool g_reported = false;
bool g_capped = false;
// The lines ReportFile has written to the log at g_fileLinesLog; bounded, so
// that a program naming a new missing file every frame cannot grow it
// without end.
std::set<std::string> g_fileLines;
std::string g_fileLinesLog;
constexpr std::size_t kMaxFileLines = 1000;

}  // namespace

void ReportFile(const char* command, const char* file, const std::string& reason) {
    std::string line = std::string(command) + " \"" + (file ? file : "") + "\": " + reason;
    // Names come from outside: a control byte in one must not break the line.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    // Another log (the temporary directory changed) holds none of them.
    const std::string log = ErrorLogPath().c_str();
    if (log != g_fileLinesLog) {
        g_fileLines.clear();
        g_capped = false;
        g_fileLinesLog = log;
    }
    if (g_fileLines.count(line)) return;
    if (g_fileLines.size() >= kMaxFileLines) {
        if (!g_capped) LogLine("(further file errors are not logged)");
        g_capped = true;
        return;
    }
    g_fileLines.insert(line);
    g_reported = true;
    LogLine(line.c_str());
}

void FatalError(double code, const std::string& line) {
    __Error(code);
    g_exitStatus = 1;
    g_reported = true;
    const std::string at = SourcePositionText();
    if (at.empty()) {
        LogLine(line.c_str());
        std::fprintf(stderr, "Tarnex: %s\n", line.c_str());
        __EndProgram();
    }
    char number[32];
    std::snprintf(number, sizeof number, "%g", code);
    const std::string first = at + ": error " + number + ": " + line;
    LogLine(first.c_str());
    std::fprintf(stderr, "%s\n", first.c_str());
    std::string source;
    if (SourceLineText(&source)) std::fprintf(stderr, "%s\n", source.c_str());
    __EndProgram();
}

int ExitStatus() {
    return g_exitStatus;
}

bool ReportedSomething() {
    return g_reported;
}

}  // namespace __TARNEX__
