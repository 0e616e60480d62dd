// The frame's hooks: SHOWSCREEN and the message pump run the other modules'
// steps in their fixed order, and each module installs its own at start-up.
#include "core/framehooks.h"

#include <gtest/gtest.h>
#include <tarnex/frame.h>
#include <tarnex/gfx2d.h>
#include <tarnex/gfx3d.h>

#include <string>
#include <utility>
#include <vector>

#include "gfx2d/opengliridel.h"
#include "gfx3d/iridel3d.h"
#include "input/dxinput.h"
#include "net/hknetwork.h"
#include "platform/platform.h"
#include "sound/sfxsound.h"

using namespace __TARNEX__;

namespace {

const FrameHook kAllHooks[] = {FrameHook::RestartMusic,  FrameHook::PollInput,
                               FrameHook::EndFrame3D,    FrameHook::ServiceSession,
                               FrameHook::HideForDialog, FrameHook::ShowAfterDialog};

// Every reading of the clock advances it by 1 ms, from 1000 ms.
double g_nowMs = 1000;
std::uint64_t SteppingCounter() {
    double t = g_nowMs;
    g_nowMs += 1;
    return static_cast<std::uint64_t>(t * 1000);
}
const plat::Clock kStepping = {&SteppingCounter, 1000000};

std::vector<std::string> g_steps;
double g_stampAtMusic = 0;
int g_viewportAtEnd3D = 0;

// Records each step in place of the modules' own.
class FrameOrder : public ::testing::Test {
protected:
    void SetUp() override {
        g_steps.clear();
        g_nowMs = 1000;
        plat::SetClock(&kStepping);
        Iridel.SetupAccurateTimer();
        Install(FrameHook::RestartMusic, [] {
            g_steps.push_back("music");
            g_stampAtMusic = __g_ThisTime;
        });
        Install(FrameHook::PollInput, [] { g_steps.push_back("input"); });
        Install(FrameHook::ServiceSession, [] { g_steps.push_back("session"); });
        Install(FrameHook::EndFrame3D, [] {
            g_steps.push_back("end3d");
            g_viewportAtEnd3D = Iridel.m_vpW;
        });
    }
    void TearDown() override {
        for (const auto& saved : m_saved) SetFrameHook(saved.first, saved.second);
        plat::SetClock(nullptr);
        Iridel.SetupAccurateTimer();
    }
    void Install(FrameHook h, FrameHookFn fn) { m_saved.emplace_back(h, SetFrameHook(h, fn)); }

    std::vector<std::pair<FrameHook, FrameHookFn>> m_saved;
};

TEST_F(FrameOrder, ShowScreenRunsTheStepsInTheirOrder) {
    // The stamp reads 1000 and the flip 1001, then the limiter waits for 1002.5:
    // the flip's own pump and one in each of the two waiting rounds.
    Iridel.m_nextFrameTime = 1002.5;
    Iridel.m_vpW = 12345;
    SHOWSCREEN();
    const std::vector<std::string> expected = {"music",   "input",   "session",
                                               "session", "session", "end3d"};
    EXPECT_EQ(g_steps, expected);
    EXPECT_EQ(g_stampAtMusic, 1000);  // the clock is stamped before the music step
    EXPECT_NE(g_viewportAtEnd3D, 12345) << "the 2D viewport is reset before the 3D step";
}

TEST_F(FrameOrder, TheMessagePumpOfTheWaitsServicesTheSessionOnly) {
    Iridel.WinMessages();
    EXPECT_EQ(g_steps, std::vector<std::string>{"session"});
}

TEST(FrameHooks, EachModuleInstallsItsStepsAtStartUp) {
    // Linking the modules' devices links the files that install their steps.
    ASSERT_EQ(pDXin, nullptr);
    ASSERT_EQ(pHkNet, nullptr);
    ASSERT_EQ(pDXsnd, nullptr);
    X_MIPMAPPING(0);
    for (FrameHook h : kAllHooks) {
        FrameHookFn installed = SetFrameHook(h, nullptr);
        EXPECT_NE(installed, nullptr) << "step " << static_cast<int>(h);
        SetFrameHook(h, installed);
    }
}

TEST(FrameHooks, TheMipmappingModeLastsOneFrame) {
    X_MIPMAPPING(1);
    EXPECT_EQ(__mipmapping_state, 1);
    RunFrameHook(FrameHook::EndFrame3D);
    EXPECT_EQ(__mipmapping_state, 0);
}

}  // namespace
