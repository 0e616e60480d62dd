// What a user sees when a file is missing, refused or cannot be written: one error-log line
// naming the command, the file and the reason, and no more for a repeat;
// fatal errors and the normal ends of a program.
#include "core/report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tarnex/tarnex.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gfx3d/meshobject.h"
#include "sound/sfxsound.h"
#include "support/platform_compat.h"
#include "support/tempdir.h"

using namespace __TARNEX__;
using tarnex_test::LogLines;
using tarnex_test::PrivateTempDir;
using tarnex_test::ReadFile;

namespace {

class Report : public ::testing::Test {
protected:
    void SetUp() override {
        // The sound slots as start-up makes them, on a device that needs no card.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        // The disk driver writes the mixed sound to this file in the test's own directory.
        setenv("SDL_DISKAUDIOFILE", (tmp.path() + "mixed.raw").c_str(), 1);
        pDXsnd = new SFXSound;
        DXwav = new SFXSoundBuffer[kSoundSlots];
        pDXsnd->Create(nullptr);
    }
    void TearDown() override {
        // The slots go before the device, the reverse of SetUp. The directory is a member, so it
        // outlives both.
        delete[] DXwav;
        DXwav = nullptr;
        delete pDXsnd;
        pDXsnd = nullptr;
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        // The stream is a temporary: it is closed at the end of this statement, so the file is
        // complete before a loader opens it.
        std::ofstream(tmp.path() + name, std::ios::binary) << bytes;
        return tmp.path() + name;
    }
    PrivateTempDir tmp;
};

// Gives the bytes of a mesh file that is well formed but holds no frames. A loader gets past the
// magic number with it and fails only at the frame count, which plain text could not bring about.
std::string MeshWithoutFrames() {
    MeshObject empty;
    std::vector<std::uint8_t> bytes;
    empty.SaveToMemory(&bytes);
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(Report, EveryLoaderNamesTheFileAndTheReasonOnce) {
    // The text starts with the letters n and o, the bytes 0x6e 0x6f that the bitmap case expects
    // in its message.
    const std::string text = "not a picture, mesh or sound";
    const std::string bmp = Write("text.bmp", text), ddd = Write("text.ddd", text);
    const std::string wav = Write("text.wav", text),
                      empty = Write("empty.ddd", MeshWithoutFrames());
    // Each case needs its own pair of command and file, because a report that was already made is
    // not written again. That is why LOADBUMPTEXTURE asks for nowhere2.bmp.
    struct Case {
        std::function<void()> call;
        std::string line;  // the line, or its start when it ends in "..."
    } cases[] = {
        {[] { LOADSPRITE("nowhere.bmp", 1); },
         "LOADSPRITE \"nowhere.bmp\": not found on disk or in the data archive"},
        {[&] { LOADSPRITE(bmp.c_str(), 1); },
         "LOADSPRITE \"" + bmp + "\": signature: 0x6e 0x6f found, \"BM\" expected"},
        {[] { LOADBUMPTEXTURE("nowhere2.bmp", 1); },
         "LOADBUMPTEXTURE \"nowhere2.bmp\": not found on disk or in the data archive"},
        {[] { LOADFONT("nofont.bmp", 1); },
         "LOADFONT \"nofont.bmp\": not found on disk or in the data archive"},
        {[] { X_LOADOBJ("nowhere.ddd", 1); },
         "X_LOADOBJ \"nowhere.ddd\": not found on disk or in the data archive"},
        {[&] { X_LOADOBJ(ddd.c_str(), 1); }, "X_LOADOBJ \"" + ddd + "\": magic 0x..."},
        {[&] { X_LOADOBJ(empty.c_str(), 1); },
         "X_LOADOBJ \"" + empty + "\": no frames found, 1 at least expected"},
        {[] { X_SAVEOBJ("no/such/dir/out.ddd", 1); },
         "X_SAVEOBJ \"no/such/dir/out.ddd\": cannot be written"},
        {[] { LOADSOUND("nowhere.wav", 1, 1); },
         "LOADSOUND \"nowhere.wav\": not found on disk or in the data archive"},
        {[&] { LOADSOUND(wav.c_str(), 1, 1); }, "LOADSOUND \"" + wav + "\": ..."},
        {[] { PLAYMUSIC("nowhere.ogg"); },
         "PLAYMUSIC \"nowhere.ogg\": not found on disk or in the media archive"},
        {[] {
             WyStr v;
             GETFILE("nowhere.ini", 0, v);
         },
         "settings file \"nowhere.ini\": not found on disk or in the data archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The log is removed before the first call and not between the two, so a repeated line
        // would show up in the count below.
        std::remove(tmp.ErrorLogPath().c_str());
        c.call();
        c.call();  // the same file and reason again: no second line
        std::vector<std::string> lines = LogLines(ReadFile(tmp.ErrorLogPath()));
        ASSERT_EQ(lines.size(), 1u) << ReadFile(tmp.ErrorLogPath());
        const std::size_t dots = c.line.find("...");
        // For reasons whose wording is left open, only the part before the dots is compared: the
        // command, the file and, for the mesh, the start of the magic number.
        if (dots == std::string::npos)
            EXPECT_EQ(lines[0], c.line);
        else
            EXPECT_EQ(lines[0].substr(0, dots), c.line.substr(0, dots)) << lines[0];
        EXPECT_TRUE(ReportedSomething());
    }
    // The slots stay as they were (the commands' own results are unchanged).
    EXPECT_EQ(PLAYMUSIC("nowhere.ogg"), 3);
}

TEST_F(Report, ControlBytesInANameDoNotBreakTheLine) {
    // The carriage return and the line feed each become a question mark, hence two of them. A name
    // can therefore not split its entry or fake another one.
    ReportFile("X_LOADOBJ", "two\r\nlines.ddd", "found nowhere");
    EXPECT_EQ(ReadFile(tmp.ErrorLogPath()), "X_LOADOBJ \"two??lines.ddd\": found nowhere\r\n");
}

TEST_F(Report, ANewNameEveryFrameStopsAtTheCap) {
    // The names f0 to f999 get a line each, the next one brings the closing note, and the rest
    // leave nothing: 1000 + 1 lines.
    for (int i = 0; i < 1500; ++i) ReportFile("LOADSPRITE", ("f" + std::to_string(i)).c_str(), "x");
    std::vector<std::string> lines = LogLines(ReadFile(tmp.ErrorLogPath()));
    // The lines are indexed next, so a wrong count has to stop the test here.
    ASSERT_EQ(lines.size(), 1001u);
    EXPECT_EQ(lines[999], "LOADSPRITE \"f999\": x");
    EXPECT_EQ(lines[1000], "(further file errors are not logged)");
}

// Ends of a program in a child: the status, and what standard error says.
TEST(ReportDeathTest, OnlyAFatalErrorEndsWithStatusOne) {
    struct Case {
        const char* name;
        std::function<void()> run;
        int status;
        // The pattern ^$ demands that nothing at all was written to standard error. Brackets and
        // plus signs in the messages are escaped to be taken literally.
        const char* stderrPattern;
    } cases[] = {
        {"END after a missing file",
         [] {
             // A missing file is reported but not fatal: END still gives status 0, and standard
             // error only points to the log.
             X_LOADOBJ("gone.ddd", 0);
             END();
         },
         0, "^Tarnex: see the error log .*ErrorLog.txt\n$"},
        {"END after nothing went wrong", [] { END(); }, 0, "^$"},
        {"the end of the program after nothing went wrong", [] { __EndProgram(); }, 0, "^$"},
        {"an array index outside the array",
         [] {
             WyIntArray a;
             DIM(a, 3, 2);
             // The first index equals its size of 3, one past the last valid index 2. The second
             // is valid, but the message shows the whole access with both sizes.
             a(3, 1) = 0;
         },
         1,
         "^Tarnex: array index \\(3, 1\\) outside the array's size \\(3, 2\\)\n"
         "Tarnex: see the error log .*ErrorLog.txt\n$"},
        {"DIM without storage",
         [] {
             WyIntArray a;
             DIM(a, 1e300);
         },
         1, "^Tarnex: DIM: no storage for an array of 1e\\+300 elements\n"},
        {"an index in a dimension without a size",
         [] {
             WyIntArray a;
             DIM(a, 4);
             // The second dimension was given no size and counts as 0, so index 1 is outside it
             // although the array has four elements.
             a(1, 1) = 0;
         },
         1, "^Tarnex: array index \\(1, 1\\) outside the array's size \\(4, 0\\)\n"},
    };
    for (const Case& c : cases) {
        // Every case gets a new directory, so no log entry carries over from one child to the
        // next.
        PrivateTempDir tmp;
        EXPECT_EXIT(
            {
                c.run();
                std::exit(42);  // not reached
            },
            ::testing::ExitedWithCode(c.status), c.stderrPattern)
            << c.name;
    }
}

}  // namespace
