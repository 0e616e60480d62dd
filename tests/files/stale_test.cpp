// Interrupted replacements on Windows: the temporaries "NAME.tmp-PID-XXXXXX"
// whose writer has ended are removed by the next write of the same file, and
// nothing else is (interrupted_test.cpp holds the POSIX cases).
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "files_fixture.h"
#include "platform/fs.h"
#include "support/platform_compat.h"

#if defined(_WIN32)
// clang-format off
#include <windows.h>
// clang-format on
#endif

namespace {

class StaleReplacements : public filetest::FilesTest {};

TEST_F(StaleReplacements, OnlyThoseOfEndedWritersOfTheSameFileGo) {
    if (!kOnWindows) GTEST_SKIP() << "Windows only: interrupted_test.cpp holds the POSIX cases";
#if defined(_WIN32)
    // A writer that has ended, and one that still runs (this test).
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    char line[] = "cmd /c exit";
    ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                               nullptr, &si, &pi));
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    const std::string dead = std::to_string(pi.dwProcessId);
    const std::string alive = std::to_string(GetCurrentProcessId());
    struct Entry {
        std::string name;
        bool removed;
    } entries[] = {
        {"s.ini.tmp-" + dead + "-a1B2c3", true},
        {"s.ini.tmp-" + alive + "-a1B2c3", false},     // its writer lives
        {"s.ini.tmp-" + dead + "-a1B2c", false},       // not the pattern
        {"s.ini.tmp-" + dead + "-a1B2c3.bak", false},  // not the pattern
        {"s.ini.a1B2c3", false},                       // a name of the user's
        {"t.ini.tmp-" + dead + "-a1B2c3", false},      // another file's
    };
    filetest::WriteAll(work + "s.ini", "old\r\n");
    for (const Entry& e : entries) filetest::WriteAll(work + e.name, "x");
    ASSERT_TRUE(plat::ReplaceFileContents((work + "s.ini").c_str(), "new\r\n", 5));
    for (const Entry& e : entries) EXPECT_EQ(filetest::Exists(work + e.name), !e.removed) << e.name;
    EXPECT_EQ(filetest::ReadFile(work + "s.ini"), "new\r\n");
    EXPECT_EQ(filetest::ListNames(work).size(), std::size(entries));  // and no temporary of its own
#endif
}

}  // namespace
