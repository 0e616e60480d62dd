// The game program end to end: start-up's cleared first frame, and every way a
// person ends it, driven by input scripts (run under Xvfb).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/platform_compat.h"
#include "support/tempdir.h"

namespace {

using tarnex_test::PrivateTempDir;
using tarnex_test::ReadFile;

struct GameRun {
    int exitCode = -1;
    std::string out;
};

// Runs the game from the test's temporary directory with the given script.
GameRun RunGame(const PrivateTempDir& tmp, const std::string& script) {
    std::string scriptPath = tmp.path() + "input.txt";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the game starts.
    std::ofstream(scriptPath) << script;
    using namespace tarnex_test;
    // CommandOutput reads standard output only, so 2>&1 is needed for error text to reach
    // GameRun::out.
    std::string cmd = ShellCd(tmp.path()) + ShellEnv("TARNEX_SCRIPT", scriptPath) +
                      ShellQuote(BuildProgram("game/pokkel3d")) + " 2>&1";
    GameRun r;
    r.out = tarnex_test::CommandOutput(cmd, &r.exitCode);
    return r;
}

class Game : public ::testing::Test {
protected:
    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
    }
    // Built before SetUp runs, so TMPDIR is already set when RunGame starts the game, which
    // inherits it and writes its ErrorLog.txt here.
    PrivateTempDir tmp;
};

TEST_F(Game, EscapeEndsTheRunAfterClearedFrames) {
    // The exact comparison of the log below fails if this line survives, so it shows that a run
    // replaces the log.
    std::ofstream(tmp.ErrorLogPath()) << "stale entry from an earlier run\r\n";
    GameRun r = RunGame(tmp, "step 33.333\n1 screenshot shot.bmp\n3 keydown Escape\n");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // Started elsewhere, the program works from its own directory.
    const std::string gameDir =
        std::filesystem::path(tarnex_test::BuildProgram("game/pokkel3d")).parent_path().string();
    EXPECT_NE(r.out.find("Current Dir: " + gameDir + "\n"), std::string::npos) << r.out;

    std::string bmp = ReadFile(tmp.path() + "shot.bmp");
    // 14 + 40 header bytes, then 640 * 3 = 1920 bytes a row, already a multiple of 4 and so
    // without padding: 921654 bytes in all.
    ASSERT_EQ(bmp.size(), 54u + 640 * 480 * 3) << "a 640 x 480 24-bit picture";
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(bmp.find_first_not_of('\0', 54), std::string::npos)
        << "start-up presents a cleared first frame";

    std::string log = ReadFile(tmp.ErrorLogPath());
    EXPECT_TRUE(log == "OpenGL Software Emulation\r\n" || log == "OpenGL Hardware Support\r\n")
        << "the log is new each run: " << log;
}

TEST_F(Game, EveryCloseRequestEndsWithCodeZero) {
    struct Case {
        const char* name;
        const char* script;
    } cases[] = {
        {"left Alt + F4", "2 keydown Left Alt\n2 keydown F4\n"},
        {"system close", "2 quit\n"},
        {"Escape at once", "0 keydown Escape\n"},
    };
    for (const Case& c : cases) {
        GameRun r = RunGame(tmp, c.script);
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.out;
    }
}

// F4 goes down before Alt, so neither press completes Alt + F4. The quit on frame 6 gives code 0
// in any case; the screenshot of frame 5 is what shows that the run went on.
TEST_F(Game, AltAloneOrF4AloneDoesNotEnd) {
    GameRun r = RunGame(tmp, "1 keydown F4\n2 keydown Right Alt\n5 screenshot late.bmp\n6 quit\n");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_FALSE(ReadFile(tmp.path() + "late.bmp").empty()) << "frame 5 was still presented";
}

TEST_F(Game, BadScriptIsRefusedWithItsLine) {
    GameRun r = RunGame(tmp, "step 20\n3 jump\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find("script line 2: unknown command"), std::string::npos) << r.out;
}

}  // namespace
