// The input at the frame end and in the waiting commands: SHOWSCREEN's
// keyboard poll (Escape, left Alt + F4) and per-frame mouse flag, KEYWAIT and
// MOUSEWAIT, with events injected into the window's queue (run under Xvfb).
// Paths that end the program run in a child process.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <tarnex/frame.h>
#include <tarnex/gfx2d.h>
#include <tarnex/input.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gfx2d/opengliridel.h"
#include "input/dxinput.h"
#include "input_support.h"
#include "platform/platform.h"
#include "support/platform_compat.h"
#include "support/tempdir.h"

using namespace __TARNEX__;
using input_test::PushButton;
using input_test::PushKey;
using input_test::PushMotion;

namespace {

class FrameInput : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child opens its own window
        if (!input_test::OpenWindow()) GTEST_SKIP() << "no display";
        Iridel.Init(&window, 320, 240, 0, 0);
        pDXin = new DXInput;
        // No mouse capture: a child could not grab the pointer its parent holds.
        pDXin->CreateDInput(&window, nullptr, false);
        // A child of a death test writes its log where the parent reads it.
        if (const char* d = std::getenv("INPUT_TEST_LOG_DIR")) setenv("TMPDIR", d, 1);
        setenv("INPUT_TEST_LOG_DIR", tmp.path().c_str(), 1);
    }
    void TearDown() override {
        plat::ClearKeys();
        for (int b : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT}) PushButton(b, false);
        plat::PumpEvents();
        delete pDXin;
        pDXin = nullptr;
        Iridel.m_context = nullptr;
        Iridel.m_initialised = false;
        input_test::CloseWindow();
        unsetenv("INPUT_TEST_LOG_DIR");
    }

    tarnex_test::PrivateTempDir tmp;
    char window = 0;
};

struct Keys {
    const char* name;
    std::vector<SDL_Scancode> held;
};

TEST_F(FrameInput, EscapeOrLeftAltF4EndTheProgram) {
    const Keys ending[] = {
        {"Escape", {SDL_SCANCODE_ESCAPE}},
        {"left Alt + F4", {SDL_SCANCODE_LALT, SDL_SCANCODE_F4}},
    };
    plat::DeleteFile(tmp.ErrorLogPath().c_str());  // the renderer's own entry
    for (const Keys& k : ending) {
        EXPECT_EXIT(
            {
                __WY_DEBUG = 1;
                __Error(3);
                for (SDL_Scancode sc : k.held) PushKey(sc, true);
                plat::PumpEvents();
                SHOWSCREEN();
                std::exit(10);
            },
            ::testing::ExitedWithCode(0), "")
            << k.name;
        // SHOWSCREEN records error 0 before it ends the program.
        std::vector<std::string> log =
            tarnex_test::LogLines(tarnex_test::ReadFile(tmp.ErrorLogPath()));
        EXPECT_EQ(log, (std::vector<std::string>{"-End On Line", "0", "0", "0", "0"})) << k.name;
        plat::DeleteFile(tmp.ErrorLogPath().c_str());
    }
}

TEST_F(FrameInput, OtherKeysLetTheFrameThrough) {
    const Keys passing[] = {
        {"nothing", {}},
        {"F4", {SDL_SCANCODE_F4}},
        {"left Alt", {SDL_SCANCODE_LALT}},
        {"right Alt + F4", {SDL_SCANCODE_RALT, SDL_SCANCODE_F4}},
        {"left Ctrl + Up", {SDL_SCANCODE_LCTRL, SDL_SCANCODE_UP}},
    };
    for (const Keys& k : passing) {
        for (SDL_Scancode sc : k.held) PushKey(sc, true);
        plat::PumpEvents();
        std::uint64_t frames = plat::FrameCount();
        SHOWSCREEN();
        EXPECT_EQ(plat::FrameCount(), frames + 1) << k.name;
        for (SDL_Scancode sc : k.held) PushKey(sc, false);
        plat::PumpEvents();
    }
}

TEST_F(FrameInput, ShowScreenStartsANewMouseSample) {
    PushMotion(3, 4);
    SHOWSCREEN();
    EXPECT_EQ(MOUSEAXIS(0), 3);
    PushMotion(8, 0);
    plat::PumpEvents();
    EXPECT_EQ(MOUSEAXIS(0), 3) << "the same frame";
    SHOWSCREEN();
    EXPECT_EQ(MOUSEAXIS(0), 8);
    EXPECT_EQ(MOUSEAXIS(1), 0);
}

TEST_F(FrameInput, WaitsPumpTheEventsTheyWaitFor) {
    PushKey(SDL_SCANCODE_A, true);
    EXPECT_EQ(KEYWAIT(), 0);
    EXPECT_STREQ(INKEY_Str().c_str(), "") << "KEYWAIT took the press";
    PushKey(SDL_SCANCODE_A, false);

    PushButton(SDL_BUTTON_LEFT, true);
    EXPECT_EQ(MOUSEWAIT(), 0);
    EXPECT_EQ(MOUSEAXIS(3), 1);
}

TEST_F(FrameInput, EscapeEndsMouseWait) {
    EXPECT_EXIT(
        {
            PushKey(SDL_SCANCODE_ESCAPE, true);
            MOUSEWAIT();
            std::exit(10);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
