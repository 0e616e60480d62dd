// The file commands: wildcards, listings, directories, programs, filters.
#include "files/filecmds.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tarnex/files.h>
#include <tarnex/frame.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "files_fixture.h"
#include "platform/fs.h"
#include "support/platform_compat.h"

using namespace __TARNEX__;
using filetest::WriteFile;

namespace {

TEST(WildMatch, Rules) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.BMP", "pic.bmp", true},
        {"*.bmp", "PIC.BMP", true},
        {"*.bmp", "pic.bmpx", false},
        {"?.txt", ".txt", false},
        {"?.txt", "a.txt", true},
        {"a?c", "a.c", false},
        {"a?c", "abc", true},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"*", "anything.at.all", true},
        {"*.*", "noext", false},
        {"*.*", "a.b", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"*ab", "aab", true},  // restart one character on after the star
        {"*a*", "bbb", false},
        {"**x", "yx", true},
        {"x**", "x", true},
        {"abc", "ab", false},
        {"ab", "abc", false},
        {"h?llo*", "hello world", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(szWildMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

class FileCmdsTest : public filetest::FilesTest {};

TEST_F(FileCmdsTest, FileListPutsDirectoriesFirstThenMatchingFiles) {
    mkdir("sub1", 0700);
    mkdir("sub2.bmp", 0700);  // directories skip the pattern test
    for (const char* f : {"a.bmp", "B.BMP", "c.bmp", "notes.txt", "bmp"}) WriteFile(work + f, "x");
    WyStrArray list;
    EXPECT_EQ(GETFILELIST("*.bmp", list), 4 * 65536 + 3);
    ASSERT_EQ(list.ElementCount(), 7);
    std::vector<std::string> dirs, files;
    for (int i = 0; i < 4; ++i) dirs.push_back(list(i).c_str());
    for (int i = 4; i < 7; ++i) files.push_back(list(i).c_str());
    std::sort(dirs.begin(), dirs.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(dirs, (std::vector<std::string>{".", "..", "sub1", "sub2.bmp"}));
    EXPECT_EQ(files, (std::vector<std::string>{"B.BMP", "a.bmp", "c.bmp"}));

    EXPECT_EQ(GETFILELIST("*.none", list), 4 * 65536);
    if (kOnWindows) return;  // Windows refuses to remove a directory that is current
    ASSERT_TRUE(SETCURRENTDIR("sub1"));
    rmdir((work + "sub1").c_str());  // the current directory is gone: nothing to list
    EXPECT_EQ(GETFILELIST("*", list), 0);
    EXPECT_EQ(list.ElementCount(), 1);
    EXPECT_STREQ(list(0).c_str(), "");
}

TEST_F(FileCmdsTest, CurrentDirectoryAndFileTests) {
    mkdir("games", 0700);
    WriteFile(work + "games/f.txt", "x");
    EXPECT_EQ(SETCURRENTDIR("games"), 1);
    std::string games = work + "games/";
    std::replace(games.begin(), games.end(), '\\', '/');  // the command gives '/' separators
    EXPECT_EQ(std::string(GETCURRENTDIR_Str().c_str()), games);
    EXPECT_EQ(DOESFILEEXIST("f.txt"), 1);
    EXPECT_EQ(DOESFILEEXIST("missing.txt"), 0);
    EXPECT_EQ(DOESFILEEXIST("."), 0);  // a directory is no file
    EXPECT_EQ(DOESFILEEXIST(""), 0);
    EXPECT_EQ(SETCURRENTDIR("no such dir"), 0);
    EXPECT_EQ(std::string(GETCURRENTDIR_Str().c_str()), games);
    EXPECT_EQ(SETCURRENTDIR("/"), 1);
    const std::string root = GETCURRENTDIR_Str().c_str();
    if (kOnWindows) {  // the root of a drive, "X:/"
        EXPECT_TRUE(root.size() == 3 && root[1] == ':' && root[2] == '/') << root;
    } else {
        EXPECT_EQ(root, "/");
    }
}

// The command line names the program and its arguments, split as the
// system's own start of a program splits them; no shell reads it.
TEST(CommandLineWords, SplitLikeAProgramStart) {
    using Words = std::vector<std::string>;
    struct Case {
        const char* line;
        Words words;
    } cases[] = {
        {"prog", {"prog"}},
        {"  prog   a\tb  ", {"prog", "a", "b"}},  // blanks and tabs part words
        {"prog \"two words\" x", {"prog", "two words", "x"}},
        {"\"my dir/prog\" a", {"my dir/prog", "a"}},
        {"\"dir\\\" a", {"dir\\", "a"}},            // the program name knows no escapes
        {"prog a\\\"b", {"prog", "a\"b"}},          // \" is a quote
        {"prog a\\\\\"b c\"", {"prog", "a\\b c"}},  // \\" is a backslash, then quoting
        {"prog a\\\\b", {"prog", "a\\\\b"}},        // backslashes before no quote stay
        {"prog \"\"", {"prog", ""}},
        {"prog \"a\"\"b\"", {"prog", "a\"b"}},  // "" inside quotes is a quote
        {"prog a;b|c $HOME", {"prog", "a;b|c", "$HOME"}},
        {"", {}},
        {" \t ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::SplitCommandLine(c.line), c.words) << c.line;
}

TEST_F(FileCmdsTest, ShellCommandWaitsAndReportsTheExitCode) {
    struct Case {
        const char* command;
        double code;
    };
    // A POSIX status holds 8 bits, and a signal counts as 128 + its number; a
    // Windows exit code holds 32 bits.
    const std::vector<Case> cases = kOnWindows
                                        ? std::vector<Case>{{"cmd /c exit 7", 7},
                                                            {"cmd /c exit 0", 0},
                                                            {"cmd /c exit 300", 300}}
                                        : std::vector<Case>{{"sh -c \"exit 7\"", 7},
                                                            {"true", 0},
                                                            {"sh -c \"exit 300\"", 300 % 256},
                                                            {"sh -c \"kill -9 $$\"", 128 + 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        double code = -1;
        EXPECT_EQ(SHELLCMD(c.command, 1, 0, code), 1);
        EXPECT_EQ(code, c.code);
    }
    double code = -1;
    if (kOnWindows) {
        // The program gets the command line as it stands and splits it itself.
        ASSERT_EQ(SHELLCMD("cmd /c echo \"first arg\" ;second> args.txt", 1, 0, code), 1);
        EXPECT_EQ(filetest::ReadFile(work + "args.txt"), "\"first arg\" ;second\r\n");
    } else {
        // The arguments arrive as the command line split them, shell words untouched.
        ASSERT_EQ(SHELLCMD("sh -c \"printf '%s\\n' \\\"$0\\\" \\\"$1\\\" > args.txt\" "
                           "\"first arg\" ;second",
                           1, 0, code),
                  1);
        EXPECT_EQ(filetest::ReadFile(work + "args.txt"), "first arg\n;second\n");
    }
    // A program that cannot be started is reported so, wait or not.
    for (const char* command : {"", "  ", "no-such-program-here", "./not-here arg", "."}) {
        for (double wait : {0.0, 1.0}) {
            SCOPED_TRACE(std::string(command) + (wait ? " wait" : ""));
            code = -1;
            EXPECT_EQ(SHELLCMD(command, wait, 1, code), 0);
            EXPECT_EQ(code, 0);
        }
    }
}

TEST_F(FileCmdsTest, ShellCommandWithoutWaitingReturnsAtOnce) {
    double code = -1;
    const auto start = std::chrono::steady_clock::now();
    // Windows has no sleep command; the check that the child still runs is POSIX's.
    const char* command = kOnWindows ? "cmd /c \"echo done> done.txt& exit 5\""
                                     : "sh -c \"sleep 0.3; echo done > done.txt; exit 5\"";
    EXPECT_EQ(SHELLCMD(command, 0, 1, code), 1);
    EXPECT_EQ(code, 0);
    if (!kOnWindows) {
        EXPECT_FALSE(filetest::Exists(work + "done.txt"));  // still sleeping
    }
    while (!filetest::Exists(work + "done.txt") &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(filetest::Exists(work + "done.txt"));
}

TEST(FilterPairs, SplitAtBars) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* filter;
        Pairs pairs;
    } cases[] = {
        {"Bitmaps|*.bmp|All|*.*", {{"Bitmaps", "*.bmp"}, {"All", "*.*"}}},
        {"Bitmaps|*.bmp|", {{"Bitmaps", "*.bmp"}}},
        {"Pictures|*.bmp;*.png", {{"Pictures", "*.bmp;*.png"}}},
        {"Lonely", {}},
        {"A|*.a|B", {{"A", "*.a"}}},
        {"A|*.a||B|*.b", {{"A", "*.a"}}},  // an empty string ends the list
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseFilterPairs(c.filter), c.pairs) << c.filter;
    const std::string longer = std::string(1020, 'd') + "|*.abcdef";
    EXPECT_EQ(ParseFilterPairs(longer.c_str()), (Pairs{{std::string(1020, 'd'), "*.a"}}));
    EXPECT_EQ(CaseBlindPattern("*.Bmp?1"), "*.[bB][mM][pP]?1");
}

TEST_F(FileCmdsTest, UnattendedRequesterChoosesNothing) {
    setenv("TARNEX_UNATTENDED", "1", 1);
    const std::string before = GETCURRENTDIR_Str().c_str();
    EXPECT_STREQ(FILEREQUEST_Str(1, "All|*.*").c_str(), "NO_FILE");
    EXPECT_STREQ(FILEREQUEST_Str(0, "").c_str(), "NO_FILE");
    EXPECT_EQ(before, GETCURRENTDIR_Str().c_str());
    unsetenv("TARNEX_UNATTENDED");
}

TEST(CommandLine, IsACopyOfTheArguments) {
    __g_cmdline = "one  two";
    WyStr copy = GETCOMMANDLINE_Str();
    __g_cmdline = "";
    EXPECT_STREQ(copy.c_str(), "one  two");
}

}  // namespace
