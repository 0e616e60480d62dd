// Video playback on the real window and context (run under Xvfb): the picture
// in its rectangle, the end, the commands' results, and skipping by key.
#include "sound/video.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <tarnex/gfx2d.h>
#include <tarnex/sound.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "gfx2d/opengliridel.h"
#include "gl/gl.h"
#include "input/dxinput.h"
#include "platform/audio.h"
#include "platform/media.h"
#include "platform/platform.h"
#include "sound/sfxsound.h"
#include "sound_support.h"
#include "support/platform_compat.h"
#include "support/tempdir.h"

namespace {

using namespace sound_test;
using namespace __TARNEX__;

constexpr int kW = 320, kH = 240;

class Video : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!getenv("DISPLAY") || Iridel.IsActive()) return;
        setenv("TARNEX_UNATTENDED", "1", 1);
        ASSERT_TRUE(plat::CreateWindow("video test", 0, 0, kW, kH));
        plat::ShowWindow();
        plat::PumpEvents();
        static char windowToken;
        Iridel.Init(&windowToken, kW, kH, 0, 1000);
        Iridel.DoWindowed();
    }
    void SetUp() override {
        if (!Iridel.IsActive()) GTEST_SKIP() << "no display";
    }
    // A red-over-blue video: Y4M for mpv on Linux, uncompressed AVI for Media
    // Foundation on Windows.
    std::string Clip(const char* stem, int w, int h, int frames) {
        std::string path = tmp.path() + stem + (kOnWindows ? ".avi" : ".y4m");
        WriteFile(path, kOnWindows ? BuildRedOverBlueAvi(w, h, frames)
                                   : BuildRedOverBlueY4m(w, h, frames));
        return path;
    }
    static std::uint32_t Pixel(int x, int y) {
        std::uint8_t p[4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(x, kH - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
    }
    // The colour's strongest channel: 'r', 'g', 'b', or '0' for black.
    static char Hue(std::uint32_t c) {
        int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
        if (r < 40 && g < 40 && b < 40) return '0';
        return r >= g && r >= b ? 'r' : g >= b ? 'g' : 'b';
    }

    tarnex_test::PrivateTempDir tmp;
};

TEST_F(Video, ThePictureFillsItsRectangleTheRestIsBlack) {
    ASSERT_TRUE(plat::MediaOpen(Clip("v", 64, 96, 10).c_str()));
    int sw = 0, sh = 0;
    ASSERT_TRUE(plat::MediaSourceSize(&sw, &sh));
    EXPECT_EQ(sw, 64);
    EXPECT_EQ(sh, 96);
    VideoRect r = FitVideo(kW, kH, sw, sh);  // scaled by 2.5 to 160 x 240 at x 80
    ASSERT_TRUE(plat::MediaPlay());
    bool drawn = false;
    for (int i = 0; i < 3000 && !drawn; ++i) {
        drawn = plat::MediaRender(r.x, r.y, r.w, r.h);
        if (!drawn) plat::Sleep(1);
    }
    ASSERT_TRUE(drawn);
    EXPECT_EQ(Hue(Pixel(160, 20)), 'r') << std::hex << Pixel(160, 20);
    EXPECT_EQ(Hue(Pixel(160, 220)), 'b') << std::hex << Pixel(160, 220);
    EXPECT_EQ(Hue(Pixel(85, 20)), 'r');
    EXPECT_EQ(Hue(Pixel(235, 220)), 'b');
    EXPECT_EQ(Hue(Pixel(70, 120)), '0');
    EXPECT_EQ(Hue(Pixel(250, 120)), '0');

    for (int i = 0; i < 5000 && !plat::MediaAtEnd(); ++i) plat::Sleep(1);
    EXPECT_TRUE(plat::MediaAtEnd());
    EXPECT_NEAR(plat::MediaLength(), 1.0, 0.11);
    ASSERT_TRUE(plat::MediaSeekStart());
    EXPECT_FALSE(plat::MediaAtEnd());
    plat::MediaClose();
    EXPECT_FALSE(plat::MediaIsOpen());
}

TEST_F(Video, MissingOrUnplayableFilesGive3) {
    EXPECT_EQ(PLAYMOVIE((tmp.path() + "absent.avi").c_str()), 3);
    WriteFile(tmp.path() + "noise.avi", Bytes(3000, 0xA5));
    EXPECT_EQ(LOOPMOVIE((tmp.path() + "noise.avi").c_str()), 3);
    EXPECT_FALSE(plat::MediaIsOpen());
}

TEST_F(Video, PlayMoviePresentsTheVideoToItsEnd) {
    std::uint64_t before = plat::FrameCount();
    EXPECT_EQ(PLAYMOVIE(Clip("v", 32, 32, 10).c_str()), 0);
    // The player keeps to the video's clock and drops pictures that come late,
    // so on a loaded machine only some of the ten reach the screen.
    EXPECT_GE(plat::FrameCount() - before, 1u) << "its pictures were presented";
    EXPECT_FALSE(plat::MediaIsOpen());
}

TEST_F(Video, ShowScreenStartsMusicAgainThatHasPlayedOut) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (tmp.path() + "mixed.raw").c_str(), 1);
    ASSERT_TRUE(plat::AudioOpen(kDeviceFormat));
    std::string music = tmp.path() + "m.wav";
    // Long enough (1 s) that the restarted music still plays when SHOWSCREEN
    // returns on a loaded machine.
    WriteFile(music, BuildWav({1, 11025, 8, 11025, 0, false}));
    ASSERT_EQ(PLAYMUSIC(music.c_str()), 0);
    for (int i = 0; i < 5000 && plat::MusicPlaying(); ++i) plat::Sleep(1);
    ASSERT_FALSE(plat::MusicPlaying());
    Iridel.SetMaxFPS(1000);  // no frame wait between the restart and the check
    SHOWSCREEN();
    EXPECT_TRUE(plat::MusicPlaying());
    STOPMUSIC();
    plat::AudioClose();
}

// Runs a video command in a child process whose input comes from script;
// the child exits with 0 when the command returned 0 after minFrames to
// maxFrames frames.
void RunScripted(const std::string& dir, const std::string& script, double (*command)(CyStr),
                 const std::string& video, int minFrames, int maxFrames, bool holdSpace) {
    std::ofstream(dir + "input.txt") << script;
    setenv("TARNEX_SCRIPT", (dir + "input.txt").c_str(), 1);
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            alarm(30);
            pDXin = new DXInput;
            pDXin->CreateDInput(nullptr, nullptr, true);
            if (holdSpace) plat::SetKeyDown(44, true);  // held as the video starts
            double r = command(video.c_str());
            auto frames = static_cast<long>(plat::FrameCount());
            fprintf(stderr, "result %g frames %ld\n", r, frames);
            _exit(r == 0 && frames >= minFrames && frames <= maxFrames ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    unsetenv("TARNEX_SCRIPT");
}

TEST_F(Video, LoopMovieRepeatsUntilAKey) {
    // Ten pictures a pass: a key at frame 25 comes in the third pass.
    RunScripted(tmp.path(), "25 keydown Return\n", &LOOPMOVIE, Clip("v", 32, 32, 10), 25, 40,
                false);
}

TEST_F(Video, AKeyHeldAtTheStartEndsTheVideoOnlyWhenPressedAgain) {
    RunScripted(tmp.path(), "4 keyup Space\n8 keydown Space\n", &PLAYMOVIE, Clip("v", 32, 32, 40),
                8, 20, true);
}

TEST_F(Video, AMouseButtonSkipsTheVideo) {
    RunScripted(tmp.path(), "5 buttondown left\n", &PLAYMOVIE, Clip("v", 32, 32, 40), 5, 15, false);
}

}  // namespace
