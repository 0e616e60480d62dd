// The file requester, file test, current directory, directory listing, shell
// command and command-line commands.
#include "files/filecmds.h"

#include <tarnex/files.h>
#include <tarnex/frame.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/framehooks.h"
#include "files/hkfilesystem.h"
#include "platform/filedialog.h"
#include "platform/fs.h"
#include "platform/platform.h"

namespace __TARNEX__ {

// ---------------------------------------------------------------- wildcards

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// Matches greedily and, on a mismatch, goes back to the last '*' only, letting it take one more
// character. With "*ab" and "aab" the star first takes nothing, 'b' fails against the second 'a',
// the star then takes one 'a' and "ab" fits. Earlier stars need no second try, because the last
// one can absorb whatever they could have taken.
bool szWildMatch(const char* pattern, const char* name) {
    const char* star = nullptr;      // just after the last '*' met
    const char* starName = nullptr;  // where the name stood when it was met
    while (*name) {
        if (*pattern == '*') {
            while (*pattern == '*') ++pattern;
            star = pattern;
            starName = name;
            continue;
        }
        const bool one = (*pattern == '?' && *name != '.') ||
                         (*pattern && *pattern != '?' && LowerAscii(*pattern) == LowerAscii(*name));
        if (one) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // The name is used up, so only stars may be left in the pattern: "a*" matches "a", "a?" does
    // not.
    return *pattern == '\0';
}

// ---------------------------------------------------------------- requester

std::vector<std::pair<std::string, std::string>> ParseFilterPairs(const char* filter) {
    std::string text = filter ? filter : "";
    if (text.size() > 1024) text.resize(1024);
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        // "Bitmaps|*.bmp|All|*.*" gives four parts and so two pairs. The last part has no bar
        // after it and runs to the end of the text.
        std::size_t bar = text.find('|', from);
        std::string part =
            text.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
        if (part.empty()) break;  // two zero bytes in a row end the list
        parts.push_back(part);
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        pairs.emplace_back(parts[i], parts[i + 1]);
    return pairs;
}

std::string CaseBlindPattern(const std::string& pattern) {
    std::string out;
    for (char c : pattern) {
        const char lower = LowerAscii(c);
        const char upper =
            (lower >= 'a' && lower <= 'z') ? static_cast<char>(lower - 'a' + 'A') : c;
        // The two cases differ only for ASCII letters; digits, dots and wildcards pass through
        // unchanged.
        if (lower != upper) {
            out += '[';
            out += lower;
            out += upper;
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

WyStr FILEREQUEST_Str(double open, CyStr filter) {
    std::vector<plat::FileDialogFilter> filters;
    for (const auto& pair : ParseFilterPairs(filter.c_str())) {
        plat::FileDialogFilter f{pair.first, {}};
        std::size_t from = 0;
        // A pattern text may list several globs: "*.bmp; *.jpg" gives two, with the blank trimmed.
        // After a trailing ';' from equals the size, which yields one empty piece that is dropped
        // before the loop ends.
        while (from <= pair.second.size()) {
            std::size_t semi = pair.second.find(';', from);
            std::string one = pair.second.substr(
                from, semi == std::string::npos ? std::string::npos : semi - from);
            while (!one.empty() && one.front() == ' ') one.erase(0, 1);
            while (!one.empty() && one.back() == ' ') one.pop_back();
            if (!one.empty()) f.patterns.push_back(CaseBlindPattern(one));
            if (semi == std::string::npos) break;
            from = semi + 1;
        }
        filters.push_back(std::move(f));
    }
    // The directory is remembered and set again after the dialog, so that relative names keep
    // their meaning even if the dialog moves it.
    const std::string dir = plat::GetCurrentDir();
    RunFrameHook(FrameHook::HideForDialog);
    std::string chosen = plat::ShowFileDialog(open != 0, filters, dir);
    plat::SetCurrentDir(dir.c_str());
    // Runs whether or not a file was chosen, since the check for an empty result comes later; an
    // earlier return would leave the hide hook without its counterpart.
    RunFrameHook(FrameHook::ShowAfterDialog);
    // A path that does not fit a string would name another file: none chosen.
    if (chosen.empty() || chosen.size() >= kWyStrBlock) return WyStr("NO_FILE");
    WyStr result(chosen.c_str());
    ReverseSlashes(result);
    return result;
}

// ---------------------------------------------------------------- files and directories

double DOESFILEEXIST(CyStr file) {
    // The test is whether the file opens for reading; the destructor of f closes it again.
    HkFileSystem f;
    return f.OpenRead(file.c_str()) ? 1 : 0;
}

WyStr GETCURRENTDIR_Str() {
    std::string dir = plat::GetCurrentDir();
    for (char& c : dir)
        if (c == '\\') c = '/';
    // The result ends in exactly the slash it had or one added here, so a caller can append a file
    // name directly. An empty directory becomes "/".
    if (dir.empty() || dir.back() != '/') dir += '/';
    return WyStr(dir.c_str());
}

double SETCURRENTDIR(CyStr path) {
    return plat::SetCurrentDir(path.c_str()) ? 1 : 0;
}

double GETFILELIST(CyStr pattern, WyStrArray& list) {
    std::vector<plat::DirEntry> entries;
    if (!plat::ListDirectory(".", &entries)) {
        // A failed listing also empties the array, so no names from an earlier call remain in it.
        DIM(list, 0);
        return 0;
    }
    // These point into entries, which must not be changed or moved until the names have been
    // copied to the list.
    std::vector<const std::string*> dirs, files;
    for (const plat::DirEntry& e : entries) {
        // Directories are listed whatever the pattern says; only files are matched against it.
        if (e.isDirectory)
            dirs.push_back(&e.name);
        else if (szWildMatch(pattern.c_str(), e.name.c_str()))
            files.push_back(&e.name);
    }
    DIM(list, static_cast<double>(dirs.size() + files.size()));
    std::size_t i = 0;
    // Directories take the first indexes and files follow, so the directory count in the result
    // tells where the files begin.
    for (const std::string* s : dirs) list(static_cast<double>(i++)) = s->c_str();
    for (const std::string* s : files) list(static_cast<double>(i++)) = s->c_str();
    // Both counts travel in one number: 3 directories and 5 files give 3 * 65536 + 5 = 196613.
    return static_cast<double>(dirs.size()) * 65536.0 + static_cast<double>(files.size());
}

// ---------------------------------------------------------------- programs

double SHELLCMD(CyStr command, double wait, double show, double& exitCode) {
    // Set before anything can fail, so the caller never sees an old exit code.
    exitCode = 0;
    if (!command.c_str()[0]) return 0;  // nothing to start
    std::uint32_t code = 0;
    if (!plat::RunShellCommand(command.c_str(), wait != 0, show != 0, &code)) return 0;
    // Without waiting there is no exit code to report, and exitCode stays 0.
    if (wait != 0) exitCode = static_cast<double>(code);
    return 1;
}

WyStr GETCOMMANDLINE_Str() {
    return __g_cmdline;
}

}  // namespace __TARNEX__
