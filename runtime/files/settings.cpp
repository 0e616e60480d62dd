// The settings-file commands and SETSHOEBOX.
#include <tarnex/files.h>
#include <tarnex/frame.h>

#include <cmath>
#include <cstring>

#include "files/filecmds.h"
#include "files/hkfilesystem.h"

namespace __TARNEX__ {

std::int16_t SettingsLine(double line) {
    // Tested before the conversion, because casting a double outside the range of long long is
    // undefined; 9.2e18 lies just under 2^63.
    if (!std::isfinite(line) || std::fabs(line) >= 9.2e18) return -1;
    const auto whole = static_cast<long long>(line);  // toward zero
    // 65537 becomes 1, while 40000 becomes -25536, which ValidLine refuses just as it does -1.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(whole & 0xFFFF));
}

namespace {

bool ValidLine(std::int16_t line) {
    return line >= 0 && line < kFastFileLines;
}

// Loads file into the buffer (nothing to do when it holds it already); false
// when it cannot be found (error 3 recorded by the buffer).
bool Hold(const char* file) {
    return __g_FastFile.FillBuffer(file) == 0;
}

}  // namespace

double GetFile(const char* file, std::int16_t line, WyStr& text) {
    // Checked before Hold, so a bad line number neither writes the current file back nor loads
    // another.
    if (!ValidLine(line)) {
        text = "NO_DATA";
        __Error(kErrorRange);
        return 7;
    }
    if (!Hold(file ? file : "")) {
        text = "NO_FILE";
        return 3;
    }
    text = __g_FastFile.lines[line];
    text.TrimRight();
    // Tested after trimming, so a line with nothing left also reads as NO_DATA, though the result
    // is still 0.
    if (!text.c_str()[0]) text = "NO_DATA";
    return 0;
}

double PutFile(const char* file, std::int16_t line, const WyStr& text) {
    if (!ValidLine(line)) {
        __Error(kErrorRange);
        return 7;
    }
    Hold(file ? file : "");  // a missing file is created by the write-back
    char* dst = __g_FastFile.lines[line];
    std::strncpy(dst, text.c_str(), kFastFileLineChars);
    // strncpy adds no terminator when the text has 1024 characters or more.
    dst[kFastFileLineChars] = '\0';
    if (line > __g_FastFile.lastLine) __g_FastFile.lastLine = line;
    // Nothing reaches the disk yet; that happens when FillBuffer is given another name or null.
    __g_FastFile.changed = 1;
    return 0;
}

double GETFILE(CyStr file, double line, WyStr& value) {
    return GetFile(file.c_str(), SettingsLine(line), value);
}

double GETFILE(CyStr file, double line, double& value) {
    WyStr text;
    double rc = GetFile(file.c_str(), SettingsLine(line), text);
    // Both marker texts count as 0, so only the return code separates a missing file or bad line
    // from a stored zero.
    value = (text.Compare("NO_DATA") == 0 || text.Compare("NO_FILE") == 0) ? 0.0 : text.Number();
    return rc;
}

double PUTFILE(CyStr file, double line, CyStr value) {
    return PutFile(file.c_str(), SettingsLine(line), WyStr(value));
}

double PUTFILE(CyStr file, double line, double value) {
    return PutFile(file.c_str(), SettingsLine(line), WyStr(value));
}

double SETSHOEBOX(CyStr dataArchive, CyStr mediaArchive) {
    // Clear also erases the path, so it has to come before SetPath.
    __g_ShoeBox_Data.Clear();
    __g_ShoeBox_Data.SetPath(dataArchive.c_str());
    __g_ShoeBox_Media.Clear();
    __g_ShoeBox_Media.SetPath(mediaArchive.c_str());
    return 0;
}

}  // namespace __TARNEX__
