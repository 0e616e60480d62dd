// KEY and INKEY$ read the keyboard as it is now: a program that polls them
// in a loop that presents no frame sees keys go down and up (Escape among
// them), from the window system and from an input script, while the window's
// other messages wait for the next frame's pump.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <tarnex/input.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "input/dxinput.h"
#include "input_support.h"
#include "platform/platform.h"
#include "support/platform_compat.h"
#include "support/tempdir.h"

using namespace __TARNEX__;

namespace {

int g_messages = 0;
std::intptr_t CountMessages(plat::Msg, std::uintptr_t, std::intptr_t) {
    ++g_messages;
    return 0;
}

// Polls KEY(k) as a waiting loop does, with no frame between the polls;
// whether it read want within the bound.
bool PollKeyUntil(int k, double want) {
    for (int i = 0; i < 2000; ++i)
        if (KEY(k) == want) return true;
    return false;
}

bool PollInkeyUntil(const char* want) {
    for (int i = 0; i < 2000; ++i)
        if (std::string(INKEY_Str().c_str()) == want) return true;
    return false;
}

class LiveKeys : public ::testing::Test {
protected:
    void SetUp() override {
        if (!input_test::OpenWindow()) GTEST_SKIP() << "no display";
        pDXin = new DXInput;
        pDXin->CreateDInput(&window, nullptr, false);
        DXInput::lastpressed = 0;
        plat::SetWindowProc(CountMessages);
        g_messages = 0;
    }
    void TearDown() override {
        plat::SetWindowProc(nullptr);
        plat::ClearKeys();
        delete pDXin;
        pDXin = nullptr;
        DXInput::lastpressed = 0;
        input_test::CloseWindow();
    }
    tarnex_test::PrivateTempDir tmp;
    char window = 0;
};

TEST_F(LiveKeys, KeyInALoopWithoutFramesSeesEachPressAndRelease) {
    // A window message queued first must still be queued afterwards.
    SDL_Event moved;
    SDL_zero(moved);
    moved.type = SDL_WINDOWEVENT;
    moved.window.event = SDL_WINDOWEVENT_MOVED;
    SDL_PushEvent(&moved);

    struct Step {
        SDL_Scancode sc;
        bool down;
        int dik;
    } steps[] = {
        {SDL_SCANCODE_SPACE, true, 57},  {SDL_SCANCODE_SPACE, false, 57},
        {SDL_SCANCODE_ESCAPE, true, 1},  {SDL_SCANCODE_LCTRL, true, 29},
        {SDL_SCANCODE_ESCAPE, false, 1}, {SDL_SCANCODE_LCTRL, false, 29},
    };
    for (const Step& s : steps) {
        input_test::PushKey(s.sc, s.down);
        EXPECT_TRUE(PollKeyUntil(s.dik, s.down ? 1 : 0))
            << SDL_GetScancodeName(s.sc) << (s.down ? " down" : " up") << " never read";
    }
    EXPECT_EQ(g_messages, 0) << "KEY dispatched a window message";
    plat::PumpEvents();
    EXPECT_GE(g_messages, 1) << "the queued window message was lost";
}

TEST_F(LiveKeys, InkeyInALoopWithoutFramesKeepsItsCharacterRules) {
    input_test::PushKey(SDL_SCANCODE_A, true);
    EXPECT_TRUE(PollInkeyUntil("a")) << "a pressed key gives its character";
    EXPECT_STREQ(INKEY_Str().c_str(), "") << "while held, once";
    input_test::PushKey(SDL_SCANCODE_A, false);
    EXPECT_TRUE(PollInkeyUntil(""));
    input_test::PushKey(SDL_SCANCODE_A, true);
    EXPECT_TRUE(PollInkeyUntil("a")) << "pressed again";
    EXPECT_EQ(g_messages, 0);
}

// The same through an input script, in a program started with the script in
// its environment (this test program, running only the part below); the
// script's mouse reaches the program and the person's does not. The
// window's opening pumps frame 0; a loop that presents no frame moves the
// script on by its polls, and the keys of one frame arrive one per poll, so
// a press and a release are both seen.
TEST(LiveKeysScripted, AScriptedPressAndReleaseReachAPollingLoop) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    tarnex_test::PrivateTempDir tmp;
    const std::string script = tmp.path() + "keys.txt";
    std::ofstream(script) << "1 keydown Space\n1 keyup Space\n1 mousemove 7 -3\n"
                             "2 keydown Escape\n5 keyup Escape\n5 keydown A\n"
                             "500 keydown B\n";
    int status = -1;
    using namespace tarnex_test;
    const std::string out = CommandOutput(
        ShellEnv("LIVEKEYS_SCRIPTED", "1") + ShellEnv("TARNEX_SCRIPT", script) +
            ShellQuote(plat::ProgramPath()) + " --gtest_filter=LiveKeysScriptedProgram.* 2>&1",
        &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

// The program of the test above; it does nothing in an ordinary run.
TEST(LiveKeysScriptedProgram, PollsWithoutFrames) {
    if (!std::getenv("LIVEKEYS_SCRIPTED")) GTEST_SKIP() << "run by the test above";
    ASSERT_TRUE(input_test::OpenWindow());
    char window = 0;
    pDXin = new DXInput;
    pDXin->CreateDInput(&window, nullptr, false);
    EXPECT_TRUE(PollKeyUntil(57, 1)) << "Space pressed";
    EXPECT_TRUE(PollKeyUntil(57, 0)) << "Space released in the same frame";
    EXPECT_TRUE(PollKeyUntil(1, 1)) << "Escape pressed";
    EXPECT_TRUE(PollKeyUntil(1, 0)) << "Escape released";
    EXPECT_TRUE(PollInkeyUntil("a"));
    EXPECT_FALSE(PollKeyUntil(48, 1)) << "B is many more polls away";
    // The scripted pointer moves; the person's mouse is not heard meanwhile.
    SDL_Event person;
    SDL_zero(person);
    person.type = SDL_MOUSEMOTION;
    person.motion.xrel = 100;
    person.motion.yrel = 50;
    SDL_PushEvent(&person);
    plat::PumpEvents();
    int dx = 0, dy = 0, wheel = 0;
    plat::TakeMouseMotion(&dx, &dy, &wheel);
    EXPECT_EQ(dx, 7);
    EXPECT_EQ(dy, -3);
    delete pDXin;
    pDXin = nullptr;
    input_test::CloseWindow();
}

}  // namespace
