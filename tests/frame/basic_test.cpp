// The support of compiled Tarnex BASIC programs: DATA, VAL and STR$, text
// comparison, and run-time errors that name the source file and line.
#include <gtest/gtest.h>
#include <tarnex/basic.h>
#include <tarnex/tarnex.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/tempdir.h"

using namespace __TARNEX__;
using tarnex_test::FreshDir;
using tarnex_test::LogLines;
using tarnex_test::PrivateTempDir;
using tarnex_test::ReadFile;

namespace {

// A text matched literally inside a death test's regular expression.
std::string Literal(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

const __DataItem kItems[] = {
    {nullptr, 7}, {"two", 0}, {nullptr, -3.5}, {"", 0}, {nullptr, 0},
};

TEST(BasicData, ReadTakesTheItemsInOrderAndRestoreMovesTheNextOne) {
    __SetData(kItems, 5);
    double n = -1;
    WyStr t = "old";
    __READ(n);
    EXPECT_EQ(n, 7);
    __READ(t);
    EXPECT_STREQ(t.c_str(), "two");
    __READ(n);
    EXPECT_EQ(n, -3.5);
    __READ(t);
    EXPECT_STREQ(t.c_str(), "");
    __READ(n);
    EXPECT_EQ(n, 0);

    __RESTORE(1);
    __READ(t);
    EXPECT_STREQ(t.c_str(), "two");
    __RESTORE(0);
    __READ(n);
    EXPECT_EQ(n, 7);

    // New items start from the first again.
    const __DataItem other[] = {{"x", 0}};
    __SetData(other, 1);
    __READ(t);
    EXPECT_STREQ(t.c_str(), "x");
}

// A bad READ or RESTORE ends the program with status 1 and one line in the log.
TEST(BasicDataDeathTest, BadReadsAndRestoresEndTheProgram) {
    struct Case {
        std::function<void()> run;
        std::string line;
    } cases[] = {
        {[] {
             WyStr t;
             double n;
             __READ(t);
             __READ(n);
             __READ(n);
         },
         "READ past the end of the DATA (2 items)"},
        {[] {
             WyStr t;
             __SetData(nullptr, 0);
             __READ(t);
         },
         "READ past the end of the DATA (0 items)"},
        {[] {
             double n;
             __READ(n);
         },
         "READ of the text \"abc\" into a number variable"},
        {[] {
             WyStr t;
             __RESTORE(1);
             __READ(t);
         },
         "READ of the number 2.5 into a text variable"},
        {[] {
             double n;
             __RESTORE(2);  // the end: allowed, the READ then fails
             __READ(n);
         },
         "READ past the end of the DATA (2 items)"},
        {[] { __RESTORE(3); }, "RESTORE to item 3 outside the DATA (2 items)"},
        {[] { __RESTORE(-1); }, "RESTORE to item -1 outside the DATA (2 items)"},
        {[] { __RESTORE(0.5); }, "RESTORE to item 0.5 outside the DATA (2 items)"},
    };
    const __DataItem items[] = {{"abc", 0}, {nullptr, 2.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        PrivateTempDir tmp;
        __SetData(items, 2);
        EXPECT_EXIT(
            {
                c.run();
                std::exit(42);  // not reached
            },
            ::testing::ExitedWithCode(1), "^Tarnex: " + Literal(c.line) + "\n");
        const std::vector<std::string> want = {c.line};
        EXPECT_EQ(LogLines(ReadFile(tmp.ErrorLogPath())), want);
    }
}

TEST(BasicText, ValAndStrFollowTheRunTimesRules) {
    struct {
        const char* text;
        double value;
    } vals[] = {
        {"12abc", 12}, {" 3.5", 3.5}, {"", 0}, {"abc", 0}, {"-0", 0}, {"1e3", 1000}, {"-.5", -0.5},
    };
    for (const auto& v : vals) EXPECT_EQ(__VAL(v.text), v.value) << v.text;
    EXPECT_TRUE(std::signbit(__VAL("-0")));

    struct {
        double value;
        const char* text;
    } strs[] = {
        {1e21, "1e+21"},
        {0.1, "0.1"},
        {-3, "-3"},
        {640, "640"},
        {1.0 / 3, "0.3333333333"},
        {123456789012.0, "1.23456789e+11"},
    };
    for (const auto& s : strs) EXPECT_STREQ(__STR(s.value).c_str(), s.text) << s.text;
}

TEST(BasicText, CompareGivesTheSignByUnsignedBytes) {
    struct {
        const char *a, *b;
        int want;
    } cases[] = {
        {"abc", "abc", 0}, {"a", "b", -1},          {"b", "a", 1},  {"ab", "abc", -1},
        {"", "", 0},       {"", "a", -1},           {"Z", "a", -1}, {"\xE9", "z", 1},
        {"a\x7F", "a", 1}, {"item10", "item9", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(__TextCompare(c.a, c.b), c.want) << c.a << " " << c.b;
}

TEST(BasicPosition, AFunctionGivesTheCallerItsPositionBack) {
    __dLn(1, 10);
    {
        __SourcePosition outer;
        __dLn(2, 20);
        {
            __SourcePosition inner;
            __dLn(3, 30);
        }
        EXPECT_EQ(__g_debugfile, 2);
        EXPECT_EQ(__g_debugline, 20);
    }
    EXPECT_EQ(__g_debugfile, 1);
    EXPECT_EQ(__g_debugline, 10);
    __dLn(0, 0);
}

// The child of each case sets the file table in the fixture's folder, then
// leaves it: the sources are still found where the table was given.
TEST(BasicPositionDeathTest, FatalErrorsNameTheSourceFileAndLine) {
    const std::string arrayError = "array index (3, 0) outside the array's size (3, 2)";
    const auto indexError = [] {
        WyIntArray grid;
        DIM(grid, 3, 2);
        grid(3, 0) = 1;
    };
    const char* const table[] = {"main.tbas", "lib/world.tbas", "gone.tbas"};
    struct Case {
        const char* name;
        int files;  // entries of the table given (0: none)
        double file, line;
        std::function<void()> run;
        std::string err;  // standard error up to the log's notice
        std::string log;  // the log's first line
    } cases[] = {
        {"an index error on a line of the main file", 3, 1, 3, indexError,
         "main.tbas:3: error 9: " + arrayError + "\nDIM grid(3, 2) : grid(3, 0) = 1\n",
         "main.tbas:3: error 9: " + arrayError},
        {"a READ error in an included file, its line as written", 3, 2, 3,
         [] {
             double n;
             __SetData(nullptr, 0);
             __READ(n);
         },
         "lib/world.tbas:3: error 7: READ past the end of the DATA (0 items)\n\tREAD level\n",
         "lib/world.tbas:3: error 7: READ past the end of the DATA (0 items)"},
        {"the program's own error", 3, 1, 4, [] { __RunTimeError(5, "a custom error"); },
         "main.tbas:4: error 5: a custom error\nNextLevel()\n",
         "main.tbas:4: error 5: a custom error"},
        {"a source that cannot be read: no source line", 3, 3, 1, indexError,
         "gone.tbas:1: error 9: " + arrayError + "\n", "gone.tbas:1: error 9: " + arrayError},
        {"a line past the end of the file: no source line", 3, 1, 99, indexError,
         "main.tbas:99: error 9: " + arrayError + "\n", "main.tbas:99: error 9: " + arrayError},
        {"after a function returned: the caller's line", 3, 1, 3,
         [&] {
             {
                 __SourcePosition call;
                 __dLn(2, 3);
             }
             indexError();
         },
         "main.tbas:3: error 9: " + arrayError + "\nDIM grid(3, 2) : grid(3, 0) = 1\n",
         "main.tbas:3: error 9: " + arrayError},
        {"no table: as before", 0, 1, 3, indexError, "Tarnex: " + arrayError + "\n", arrayError},
        {"no line (a release build): as before", 3, 1, 0, indexError,
         "Tarnex: " + arrayError + "\n", arrayError},
        {"a file number outside the table: as before", 2, 3, 1, indexError,
         "Tarnex: " + arrayError + "\n", arrayError},
    };
    const std::string elsewhere = FreshDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateTempDir tmp;
        EXPECT_EXIT(
            {
                if (c.files > 0) {
                    ASSERT_TRUE(plat::SetCurrentDir(TARNEX_TEST_DIR "/basic"));
                    __SetSourceFiles(table, c.files);
                    ASSERT_TRUE(plat::SetCurrentDir(elsewhere.c_str()));
                }
                __dLn(c.file, c.line);
                c.run();
                std::exit(42);  // not reached
            },
            ::testing::ExitedWithCode(1), "^" + Literal(c.err) + "Tarnex: see the error log ");
        // Not ASSERT: where death tests start the test again in a child (Windows),
        // the child passes this point for the cases before its own, whose logs
        // it never wrote, and a fatal failure would end it there.
        const std::vector<std::string> lines = LogLines(ReadFile(tmp.ErrorLogPath()));
        EXPECT_FALSE(lines.empty());
        if (!lines.empty()) {
            EXPECT_EQ(lines[0], c.log);
        }
    }
}

// The end record of a development build keeps its four numbers and adds the
// position by name when the program has a file table.
TEST(BasicPositionDeathTest, TheEndRecordNamesThePosition) {
    const char* const table[] = {"main.tbas", "lib/world.tbas"};
    for (bool withTable : {true, false}) {
        SCOPED_TRACE(withTable ? "with a table" : "without");
        PrivateTempDir tmp;
        EXPECT_EXIT(
            {
                __WY_DEBUG = 1;
                if (withTable) __SetSourceFiles(table, 2);
                __dLn(2, 62);
                END();
            },
            ::testing::ExitedWithCode(0), "");
        std::vector<std::string> want = {"-End On Line", "0", "62", "62", "2"};
        if (withTable) want.push_back("at lib/world.tbas:62");
        EXPECT_EQ(LogLines(ReadFile(tmp.ErrorLogPath())), want);
    }
}

}  // namespace
