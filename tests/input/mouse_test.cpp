// The mouse: movement sampled once per frame, the wheel, the buttons and the
// virtual position of MOUSESTATE and SETMOUSE. Events go through the
// window's event queue (run under Xvfb).
#include <SDL.h>
#include <gtest/gtest.h>
#include <tarnex/frame.h>
#include <tarnex/input.h>

#include "gfx2d/opengliridel.h"
#include "input/dxinput.h"
#include "input_support.h"
#include "platform/platform.h"
#include "support/tempdir.h"

using namespace __TARNEX__;
using input_test::PushButton;
using input_test::PushMotion;
using input_test::PushWheel;

namespace {

class Mouse : public ::testing::Test {
protected:
    void SetUp() override {
        if (!input_test::OpenWindow()) GTEST_SKIP() << "no display";
        pDXin = new DXInput;
        pDXin->CreateDInput(&window, nullptr, true);
        int dx, dy, w;
        plat::TakeMouseMotion(&dx, &dy, &w);  // nothing from before the test
        Iridel.m_width = 640;
        Iridel.m_height = 480;
    }
    void TearDown() override {
        for (int b : {SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE, SDL_BUTTON_RIGHT}) PushButton(b, false);
        plat::PumpEvents();
        delete pDXin;
        pDXin = nullptr;
        input_test::CloseWindow();
    }
    // What SHOWSCREEN does for the input between two frames, after the
    // window events were pumped.
    static void NextFrame() {
        plat::PumpEvents();
        pDXin->NewFrame();
    }

    tarnex_test::PrivateTempDir tmp;
    char window = 0;
};

TEST_F(Mouse, MovementIsSampledOncePerFrame) {
    EXPECT_EQ(tarnex_test::ReadFile(tmp.ErrorLogPath()), "") << "the window takes the mouse";
    PushMotion(5, -3);
    PushMotion(2, 0);
    NextFrame();
    for (int read = 0; read < 3; ++read) {
        EXPECT_EQ(MOUSEAXIS(0), 7) << "read " << read;
        EXPECT_EQ(MOUSEAXIS(1), -3) << "read " << read;
        PushMotion(100, 100);  // arrives within the same frame
        plat::PumpEvents();
    }
    NextFrame();
    EXPECT_EQ(MOUSEAXIS(0), 300) << "the next frame's first read takes the new movement";
    NextFrame();
    EXPECT_EQ(MOUSEAXIS(0), 0);
    EXPECT_EQ(MOUSEAXIS(1), 0);
}

TEST_F(Mouse, AxesWheelAndButtons) {
    struct Case {
        int wheel;
        bool left, right, middle;
        double expected[8];  // MOUSEAXIS 0 to 6, then -1
    } cases[] = {
        {1, true, false, true, {4, 9, 1, 1, 0, 1, 0, 0}},
        {-3, false, true, false, {4, 9, -1, 0, 1, 0, 0, 0}},
        {0, false, false, false, {4, 9, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        PushMotion(4, 9);
        if (c.wheel) PushWheel(c.wheel);
        PushButton(SDL_BUTTON_LEFT, c.left);
        PushButton(SDL_BUTTON_RIGHT, c.right);
        PushButton(SDL_BUTTON_MIDDLE, c.middle);
        NextFrame();
        for (int axis = 0; axis < 8; ++axis)
            EXPECT_EQ(MOUSEAXIS(axis < 7 ? axis : -1), c.expected[axis])
                << "wheel " << c.wheel << ", axis " << (axis < 7 ? axis : -1);
    }
    // Buttons are read every time, not once per frame.
    PushButton(SDL_BUTTON_LEFT, true);
    plat::PumpEvents();
    EXPECT_EQ(MOUSEAXIS(3), 1);
    EXPECT_TRUE(pDXin->AnyMouse());
}

TEST_F(Mouse, WithoutTheMouseDeviceTheWheelReadsZero) {
    delete pDXin;
    pDXin = new DXInput;
    pDXin->CreateDInput(&window, nullptr, false);  // the game did not ask for the mouse
    plat::PumpEvents();
    int dx, dy, w;
    plat::TakeMouseMotion(&dx, &dy, &w);  // the pointer's jump on giving the mouse back
    PushMotion(4, 9);
    PushWheel(2);
    PushButton(SDL_BUTTON_LEFT, true);
    NextFrame();
    EXPECT_EQ(MOUSEAXIS(0), 4);
    EXPECT_EQ(MOUSEAXIS(1), 9);
    EXPECT_EQ(MOUSEAXIS(2), 0) << "the cursor has no wheel";
    EXPECT_EQ(MOUSEAXIS(3), 1);
}

TEST_F(Mouse, MouseStateMovesAndClampsThePosition) {
    double x, y, b1, b2;
    SETMOUSE(5000, -20);
    EXPECT_EQ(__g_mx, 5000) << "SETMOUSE does not clamp";
    NextFrame();
    MOUSESTATE(x, y, b1, b2);
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, 0);

    SETMOUSE(100, 100);
    PushMotion(10, 5);
    PushButton(SDL_BUTTON_RIGHT, true);
    NextFrame();
    MOUSESTATE(x, y, b1, b2);
    EXPECT_EQ(x, 110);
    EXPECT_EQ(y, 105);
    EXPECT_EQ(b1, 0);
    EXPECT_EQ(b2, 1);
    MOUSESTATE(x, y, b1, b2);
    EXPECT_EQ(x, 120) << "a second MOUSESTATE in the frame adds the movement again";
    EXPECT_EQ(y, 110);

    SETMOUSE(630, 470);
    PushMotion(40, 40);
    NextFrame();
    MOUSESTATE(x, y, b1, b2);
    EXPECT_EQ(x, 640) << "both ends included";
    EXPECT_EQ(y, 480);
    EXPECT_EQ(__g_mx, 640);
}

}  // namespace
