// The program frame: command line, program directory, error log, END and the
// window procedure.
#include "frame/lifecycle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tarnex/frame.h>

#include "platform/cmdline.h"
#include "support/platform_compat.h"
#include "support/tempdir.h"

using namespace __TARNEX__;
using tarnex_test::LogLines;
using tarnex_test::PrivateTempDir;
using tarnex_test::ReadFile;

namespace {

// A quoted program name ends at its closing quote, even when no blank follows, so the line "a b"c
// d leaves c d. Without a closing quote the whole line counts as the name and no arguments remain.
// Only the blanks in front of the first argument go: the two between -a and -b are kept.
TEST(CommandLine, ArgumentsFollowTheProgramNameAndItsBlanks) {
    struct Case {
        const char* line;
        const char* args;
    } cases[] = {
        {"\"C:\\My Games\\p.exe\" -a  -b", "-a  -b"},
        {"prog   x y", "x y"},
        {"prog", ""},
        {"\"unclosed quote", ""},
        {"", ""},
        {"\"a b\"c d", "c d"},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::ArgumentsOf(c.line), c.args) << c.line;

    char p0[] = "/opt/my game/pokkel3d", p1[] = "-level", p2[] = "two words";
    char* argv[] = {p0, p1, p2};
    // Quotes go only around the arguments that contain a blank, which is why -level stays bare.
    // ArgumentsOf must undo the quoting of the program name but leave that of later arguments as
    // it is.
    std::string line = plat::BuildCommandLine(3, argv);
    EXPECT_EQ(line, "\"/opt/my game/pokkel3d\" -level \"two words\"");
    EXPECT_EQ(plat::ArgumentsOf(line.c_str()), "-level \"two words\"");
}

// Both kinds of slash count as separators and the last one decides, whichever kind it is: a/b\c is
// cut at the backslash. A path with no separator comes back whole.
TEST(CommandLine, ProgramDirectoryCutsAtTheLastSeparator) {
    struct Case {
        const char* path;
        const char* dir;
    } cases[] = {
        {"/usr/games/pokkel3d", "/usr/games"},
        {"C:\\Games\\p.exe", "C:\\Games"},
        {"/pokkel3d", "/pokkel3d"},  // a separator at position 0 is not cut
        {"pokkel3d", "pokkel3d"},
        {"a/b\\c", "a/b"},
    };
    for (const Case& c : cases) EXPECT_STREQ(ProgramDirectory(c.path).c_str(), c.dir) << c.path;
}

TEST(ErrorLog, EntriesEndWithCrLfAndAppend) {
    PrivateTempDir tmp;
    EXPECT_EQ(std::string(ErrorLogPath().c_str()), tmp.ErrorLogPath());
    LogLine("first");
    // A null text is logged as the word null and an empty one as a bare line end, so each call
    // leaves exactly one entry.
    LogLine(nullptr);
    LogLine("");
    EXPECT_EQ(ReadFile(tmp.ErrorLogPath()), "first\r\nnull\r\n\r\n");
    if (!kOnWindows) {  // Windows has no mode bits: the directory's access list keeps others out
        struct stat st;
        ASSERT_EQ(stat(tmp.ErrorLogPath().c_str(), &st), 0);
        // The mask 077 picks out the group and other permission bits, which must all be clear.
        EXPECT_EQ(st.st_mode & 077, 0u) << "the log is the user's own";
    }
}

TEST(ErrorLog, EntryIsLostSilentlyWhenTheFileCannotBeOpened) {
    PrivateTempDir tmp;
    // A directory where the file should be, then a link to elsewhere: both refused.
    ASSERT_EQ(mkdir(tmp.ErrorLogPath().c_str(), 0700), 0);
    LogLine("lost");
    // The directory has to go first, because symlink fails when its name is already taken.
    rmdir(tmp.ErrorLogPath().c_str());
    if (kOnWindows) return;  // a symbolic link needs a privilege Windows users lack
    std::string target = tmp.path() + "elsewhere";
    ASSERT_EQ(symlink(target.c_str(), tmp.ErrorLogPath().c_str()), 0);
    LogLine("lost too");
    EXPECT_EQ(ReadFile(target), "");
    struct stat st;
    // An empty read alone would not tell a missing target from one created empty, so the target's
    // existence is checked as well.
    EXPECT_NE(stat(target.c_str(), &st), 0) << "nothing was created through the link";
}

TEST(LifecycleDeathTest, EndWritesTheEndOfRunRecordWithDebugging) {
    PrivateTempDir tmp;
    // The statement runs in a child process, so the debug flag set there does not reach this one.
    // The result is read back from the log file.
    EXPECT_EXIT(
        {
            __WY_DEBUG = 1;
            __Error(3);  // END records 0 over it
            END();
        },
        ::testing::ExitedWithCode(0), "");
    auto lines = LogLines(ReadFile(tmp.ErrorLogPath()));
    std::vector<std::string> want = {"-End On Line", "0", "0", "0", "0"};
    EXPECT_EQ(lines, want);

    // A second directory keeps the record written above from being mistaken for one of the quiet
    // run.
    PrivateTempDir quiet;
    EXPECT_EXIT(
        {
            __WY_DEBUG = 0;
            END();
        },
        ::testing::ExitedWithCode(0), "");
    struct stat st;
    EXPECT_NE(stat(quiet.ErrorLogPath().c_str(), &st), 0) << "no record without debugging";
}

TEST(LifecycleDeathTest, DebugRecordUsesShortestNumberForm) {
    PrivateTempDir tmp;
    EXPECT_EXIT(
        {
            __WY_DEBUG = 1;
            __dLn(2, 1234567);
            __Error(9);
            __EndProgram();
        },
        ::testing::ExitedWithCode(0), "");
    // __EndProgram keeps the error number 9, where END would put 0. The second argument of __dLn
    // fills the third and fourth lines and the first argument the last one. Numbers get six
    // significant digits, so 1234567 becomes 1.23457e+06.
    std::vector<std::string> want = {"-End On Line", "9", "1.23457e+06", "1.23457e+06", "2"};
    EXPECT_EQ(LogLines(ReadFile(tmp.ErrorLogPath())), want);
}

TEST(WindowProcedureDeathTest, CloseRequestsEndTheProgram) {
    using plat::Msg;
    // These two requests are answered with 0 and the program goes on. They are called in the test
    // process itself, so an exit here would end the whole test run.
    EXPECT_EQ(__WndProc_(Msg::SysCommand, plat::SC_SCREENSAVE, 0), 0);
    EXPECT_EQ(__WndProc_(Msg::SysCommand, plat::SC_MONITORPOWER | 0x2, 0), 0);
    EXPECT_EXIT(__WndProc_(Msg::Close, 0, 0), ::testing::ExitedWithCode(0), "");
    // The low four bits of a system command are not part of it.
    EXPECT_EXIT(__WndProc_(Msg::SysCommand, plat::SC_CLOSE | 0x3, 0), ::testing::ExitedWithCode(0),
                "");
}

}  // namespace
