// platform_compat.h — what the tests need of the system, on Linux and on
// Windows alike, and the one place that decides which tests do not apply on
// Windows.
//
// POSIX calls the tests use (setenv, mkdir with a mode, mkdtemp, exit
// statuses of std::system) get their Windows equivalents here. A test whose
// subject does not exist on Windows (a FIFO, a POSIX permission bit, a fork,
// a program run through sh) starts with
//     TARNEX_SKIP_ON_WINDOWS("why: what Windows lacks");
// which skips it there with that reason and does nothing on Linux.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(_WIN32)
#include <direct.h>
#include <io.h>
#include <process.h>
#include <stdio.h>
#include <sys/stat.h>

#include <random>
#include <string>

#define TARNEX_SKIP_ON_WINDOWS(why) GTEST_SKIP() << "not on Windows: " << why

inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && std::getenv(name)) return 0;
    return _putenv_s(name, value);
}
inline int unsetenv(const char* name) {
    return _putenv_s(name, "");
}
inline int mkdir(const char* path, int /*mode*/) {
    return _mkdir(path);
}
// A new directory from a template ending in XXXXXX, as POSIX mkdtemp.
inline char* mkdtemp(char* templ) {
    const std::size_t n = std::char_traits<char>::length(templ);
    if (n < 6) return nullptr;
    static std::random_device seed;
    static std::mt19937 random(seed());
    const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < 100; ++i) {
        for (std::size_t k = n - 6; k < n; ++k) templ[k] = letters[random() % 36];
        if (_mkdir(templ) == 0) return templ;
    }
    return nullptr;
}
// std::system and pclose give the exit code itself on Windows.
#define WIFEXITED(status) ((status) != -1)
#define WEXITSTATUS(status) (status)
// Unused on Windows (the tests that need them skip), declared so they compile.
inline int symlink(const char*, const char*) {
    return -1;
}
inline int mkfifo(const char*, int) {
    return -1;
}
inline int lstat(const char* path, struct stat* st) {
    return stat(path, st);
}
#define S_ISLNK(mode) false
inline unsigned alarm(unsigned) {
    return 0;  // CTest's time-out ends a test that hangs
}
constexpr bool kOnWindows = true;
constexpr const char* kNullDevice = "NUL";
constexpr const char* kExeSuffix = ".exe";
constexpr const char* kTextLineEnd = "\r\n";  // how a program's text output ends a line
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#define TARNEX_SKIP_ON_WINDOWS(why) static_cast<void>(0)

constexpr bool kOnWindows = false;
constexpr const char* kNullDevice = "/dev/null";
constexpr const char* kExeSuffix = "";
constexpr const char* kTextLineEnd = "\n";
#endif

#include <filesystem>
#include <string>

namespace tarnex_test {

// Commands for the system's shell: sh on Linux, cmd on Windows.
inline std::string ShellQuote(const std::string& word) {
    if (kOnWindows) return "\"" + word + "\"";
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
// Sets an environment variable for the command that follows it.
inline std::string ShellEnv(const std::string& name, const std::string& value) {
    return kOnWindows ? "set \"" + name + "=" + value + "\" && "
                      : name + "=" + ShellQuote(value) + " ";
}
// Makes dir current for the command that follows it.
inline std::string ShellCd(const std::string& dir) {
    return (kOnWindows ? "cd /d " : "cd ") + ShellQuote(dir) + " && ";
}
// Output of the command that goes nowhere.
inline std::string ShellQuiet() {
    return std::string(" >") + kNullDevice + " 2>&1";
}
// What std::system gives the command line (cmd strips one pair of quotes
// round the whole line).
inline std::string ShellLine(const std::string& command) {
    return kOnWindows ? "\"" + command + "\"" : command;
}
// Runs the command through the shell; its exit code (-1 when it did not end
// normally).
inline int RunShell(const std::string& command) {
    const int status = std::system(ShellLine(command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
// The absolute path, as the system writes it, of a program the build made
// (relative: below the build folder, without a suffix).
inline std::string BuildProgram(const std::string& relative) {
    std::filesystem::path p = std::string(TARNEX_BUILD_DIR) + "/" + relative + kExeSuffix;
    return std::filesystem::absolute(p).make_preferred().string();
}

}  // namespace tarnex_test
