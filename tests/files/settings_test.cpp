// Settings files through the one-file buffer: loading, lines, write-back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tarnex/files.h>
#include <tarnex/frame.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "../../tools/shoeboxwriter.h"
#include "files/filecmds.h"
#include "files/hkfilesystem.h"
#include "files_fixture.h"
#include "support/platform_compat.h"

using namespace __TARNEX__;
using filetest::ReadFile;
using filetest::WriteFile;

namespace {

// Checks the settings commands against the one shared buffer, __g_FastFile, and against what
// reaches the disk. GETFILE and PUTFILE load a file when the buffer holds another one, and a
// changed line stays in memory until another file is asked for, Flush runs or the program ends.
// Only then is the whole file written back, with CRLF line ends and a "Writing" entry in the log.
// The tests put files in work and name them relative to it. The buffer and __g_error are globals,
// so SetUp clears the error before each test looks at it.
class SettingsTest : public filetest::FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        __g_error = 0;
    }
    std::string Get(const char* file, double line) {
        WyStr v;
        GETFILE(file, line, v);
        return v.c_str();
    }
    // Ends the buffer's hold on its file, as program end does.
    void Flush() { __g_FastFile.FillBuffer(nullptr); }
    std::string Log() { return ReadFile(tmp + "ErrorLog.txt"); }
};

TEST_F(SettingsTest, MissingFileGivesNoFileThenNoData) {
    EXPECT_EQ(Get("none.ini", 0), "NO_FILE");
    EXPECT_EQ(__g_error, 3);
    __g_error = 0;
    EXPECT_EQ(Get("none.ini", 0), "NO_DATA");  // the buffer keeps the name
    EXPECT_EQ(__g_error, 0);
    double v = 99;
    // A new name forces a fresh load, which fails; the numeric form has no marker to return, so it
    // overwrites the 99 with 0.
    GETFILE("other.ini", 1, v);
    EXPECT_EQ(v, 0);
}

TEST_F(SettingsTest, LineEndsAndTrailingCharacters) {
    const std::string lines = "alpha\nblanks  \ntab\t\n\n3.5\nabc\nlast";
    WriteFile(work + "lf.ini", lines);
    std::string crlf;
    for (char c : lines) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    WriteFile(work + "crlf.ini", crlf);
    WriteFile(work + "cr.ini", "a\rb\r\n");
    struct Case {
        double line;
        const char* text;
    } cases[] = {
        {0, "alpha"},     {1, "blanks  "},    {2, "tab"},  {3, "NO_DATA"},
        {4, "3.5"},       {5, "abc"},         {6, "last"}, {7, "NO_DATA"},
        {255, "NO_DATA"}, {4 + 65536, "3.5"},  // only the low 16 bits count
        {6.9, "last"},                         // truncated toward zero
    };
    for (const char* file : {"lf.ini", "crlf.ini"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(file) + " line " + std::to_string(c.line));
            EXPECT_EQ(Get(file, c.line), c.text);
        }
        EXPECT_EQ(__g_FastFile.lastLine, 6);
    }
    double v = -1;
    GETFILE("lf.ini", 4, v);
    EXPECT_EQ(v, 3.5);
    // Text that is no number gives 0 and does not leave the 3.5 of the call before.
    GETFILE("lf.ini", 5, v);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(Get("cr.ini", 0), "a\rb");  // a lone CR is text
    EXPECT_EQ(__g_error, 0);
}

TEST_F(SettingsTest, LineNumbersOutsideTheFileAreRefused) {
    WriteFile(work + "a.ini", "x\n");
    // Lines run from 0 to 255, so 256 is the first one refused. 65535 fills the low 16 bits and
    // stays out of range, unlike 65536 + 4, which comes down to 4.
    for (double line : {256.0, -1.0, 65535.0, 1e300, -1e300}) {
        SCOPED_TRACE(line);
        __g_error = 0;
        EXPECT_EQ(Get("a.ini", line), "NO_DATA");
        EXPECT_EQ(__g_error, 7);
        __g_error = 0;
        EXPECT_EQ(PUTFILE("a.ini", line, "y"), 7);
        EXPECT_EQ(__g_error, 7);
    }
    EXPECT_EQ(SettingsLine(0.0 / 0.0), -1);
    EXPECT_EQ(Get("a.ini", 0), "x");
}

TEST_F(SettingsTest, PutToMissingFileCreatesItAtTheEnd) {
    EXPECT_EQ(PUTFILE("new.ini", 3, "x"), 0);
    EXPECT_EQ(__g_error, 3);
    EXPECT_FALSE(filetest::Exists(work + "new.ini"));
    Flush();
    EXPECT_EQ(ReadFile(work + "new.ini"), "\r\n\r\n\r\nx\r\n");
    EXPECT_EQ(Log(), "Writing\r\nnew.ini\r\n");
}

TEST_F(SettingsTest, SwitchingFilesWritesTheChangedOneBack) {
    WriteFile(work + "a.ini", "one\ntwo\n");
    WriteFile(work + "b.ini", "bee\n");
    PUTFILE("a.ini", 1, 2.5);
    PUTFILE("a.ini", 4, "five");
    EXPECT_EQ(ReadFile(work + "a.ini"), "one\ntwo\n");
    EXPECT_EQ(Get("b.ini", 0), "bee");
    EXPECT_EQ(ReadFile(work + "a.ini"), "one\r\n2.5\r\n\r\n\r\nfive\r\n");
    EXPECT_EQ(Log(), "Writing\r\na.ini\r\n");
    Flush();  // b.ini was only read: nothing more is written
    EXPECT_EQ(ReadFile(work + "b.ini"), "bee\n");
    EXPECT_EQ(Log(), "Writing\r\na.ini\r\n");
}

TEST_F(SettingsTest, OnlyTheFirst256LinesAreKept) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "line" + std::to_string(i) + "\n";
    WriteFile(work + "big.ini", text);
    EXPECT_EQ(Get("big.ini", 255), "line255");
    EXPECT_EQ(__g_FastFile.lastLine, 255);
    PUTFILE("big.ini", 0, "changed");
    Flush();
    const std::string out = ReadFile(work + "big.ini");
    EXPECT_EQ(out.rfind("changed\r\nline1\r\n", 0), 0u);
    EXPECT_EQ(out.size() - out.rfind("line255\r\n"), 9u);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 256);
}

TEST_F(SettingsTest, OddContentsLoadWithoutHarm) {
    WriteFile(work + "long.ini", std::string(5000, 'L') + "\nnext\n");
    EXPECT_EQ(Get("long.ini", 0), std::string(1023, 'L'));  // as much as a string holds
    EXPECT_EQ(std::string(__g_FastFile.lines[0]), std::string(1024, 'L'));  // the line is cut
    EXPECT_EQ(Get("long.ini", 1), "next");
    WriteFile(work + "zero.ini", std::string("ab\0cd\nzz", 8));
    EXPECT_EQ(Get("zero.ini", 0), "ab");
    EXPECT_EQ(Get("zero.ini", 1), "zz");
    WriteFile(work + "empty.ini", "");
    EXPECT_EQ(Get("empty.ini", 0), "NO_DATA");
    EXPECT_EQ(__g_FastFile.lastLine, 0);
    EXPECT_EQ(__g_error, 0);

    ASSERT_EQ(mkdir((work + "dir.ini").c_str(), 0700), 0);
    std::vector<const char*> odd = {"dir.ini"};
    if (!kOnWindows) {  // Windows has no FIFOs
        // Opening a FIFO for reading normally waits for a writer, so a load that did not refuse it
        // would hang here instead of failing.
        ASSERT_EQ(mkfifo((work + "fifo.ini").c_str(), 0600), 0);
        odd.push_back("fifo.ini");
    }
    for (const char* file : odd) {
        SCOPED_TRACE(file);
        __g_error = 0;
        EXPECT_EQ(Get(file, 0), "NO_FILE");
        EXPECT_EQ(__g_error, 3);
    }
}

TEST_F(SettingsTest, FailedWriteBackLeavesEverythingAsItWas) {
    ASSERT_EQ(mkdir((work + "dir.ini").c_str(), 0700), 0);
    PUTFILE("dir.ini", 0, "x");
    Flush();
    // The directory is still the one entry in work, so the failed write left no temporary file
    // beside it, and the log shows no "Writing" for it.
    EXPECT_EQ(filetest::ListNames(work), (std::vector<std::string>{"dir.ini"}));
    EXPECT_TRUE(filetest::ListNames(work + "dir.ini").empty());
    EXPECT_EQ(Log(), "");
}

TEST_F(SettingsTest, WriteBackReplacesTheFileKeepingModeAndLinks) {
    TARNEX_SKIP_ON_WINDOWS("no mode bits, and a symbolic link needs a privilege users lack");
    WriteFile(work + "real.ini", "old\n");
    ASSERT_EQ(chmod((work + "real.ini").c_str(), 0640), 0);
    ASSERT_EQ(symlink("real.ini", (work + "link.ini").c_str()), 0);
    PUTFILE("link.ini", 0, "new");
    Flush();
    EXPECT_EQ(ReadFile(work + "real.ini"), "new\r\n");
    struct stat st;
    ASSERT_EQ(lstat((work + "link.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat((work + "real.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(filetest::ListNames(work), (std::vector<std::string>{"link.ini", "real.ini"}));
}

TEST_F(SettingsTest, SettingsFileComesFromTheDataArchive) {
    std::vector<std::uint8_t> archive;
    const std::string text = "from\r\narchive\r\n";
    ASSERT_TRUE(BuildShoeBox({{"conf.ini", {text.begin(), text.end()}}}, false, &archive));
    WriteFile(work + "data.pak", archive);
    SETSHOEBOX("data.pak", "");
    EXPECT_EQ(Get("conf.ini", 1), "archive");
    PUTFILE("conf.ini", 0, "disk");
    Flush();  // the changed file goes to disk under its own name
    EXPECT_EQ(ReadFile(work + "conf.ini"), "disk\r\narchive\r\n");
}

TEST_F(SettingsTest, ProgramEndWritesTheChangedFileBack) {
    const std::string dir = work;
    // The block runs in a child process, where std::exit runs the static destructors that write
    // the buffer back. The parent then reads the file the child left.
    EXPECT_EXIT(
        {
            PUTFILE("end.ini", 1, "bye");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(dir + "end.ini"), "\r\nbye\r\n");
    EXPECT_NE(Log().find("Writing\r\nend.ini\r\n"), std::string::npos);
}

}  // namespace
