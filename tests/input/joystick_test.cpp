// Joysticks through the platform's virtual joysticks: the axis scales and the
// dead zone, POV directions, buttons, names, and joysticks that are not there.
#include "platform/joystick.h"

#include <gtest/gtest.h>
#include <tarnex/input.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "input/dxinput.h"
#include "input_support.h"
#include "support/platform_compat.h"
#include "support/tempdir.h"

using namespace __TARNEX__;

namespace {

// Each test attaches its pads first and then calls StartInput, which creates the DXInput that the
// joystick commands read through. The test keeps a handle of its own on every pad, to move axes
// and press buttons from outside.
class Joysticks : public ::testing::Test {
protected:
    void SetUp() override {
        // The window of a test shares the display with the windows of tests
        // running beside it and may not have the focus, without which the
        // platform holds joystick changes back.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        ASSERT_TRUE(plat::InitJoysticks());
        if (plat::NumJoysticks() != 0) GTEST_SKIP() << "real joysticks are attached";
    }
    // Runs after a skipped or failed SetUp too, so each step copes with nothing to undo. The input
    // object goes first, then the test's handles, then the devices, and the joystick system last.
    void TearDown() override {
        delete pDXin;
        pDXin = nullptr;
        for (plat::Joystick* j : handles) plat::CloseJoystick(j);
        // Detaches from the highest index down: removing a joystick moves the later ones to lower
        // indices, so going upwards would make the remaining stored numbers wrong.
        for (int i = static_cast<int>(attached.size()); i-- > 0;)
            plat::DetachVirtualJoystick(attached[i]);
        plat::QuitJoysticks();
        if (windowOpen) input_test::CloseWindow();
    }
    // Attaches a pad (3 axes, 32 buttons, 1 hat) and returns a handle on it.
    plat::Joystick* Attach(const char* name) {
        int index = plat::AttachVirtualJoystick(name, 3, 32, 1);
        // ASSERT_GE cannot be used here, because it returns without a value and this function has
        // to return a handle.
        EXPECT_GE(index, 0);
        attached.push_back(index);
        handles.push_back(plat::OpenJoystick(index));
        return handles.back();
    }
    // The devices without a window (the fallback), or with one; false when
    // there is no display for the window.
    bool StartInput(bool withWindow = false) {
        // Lets a test call this again to switch between the two modes; on the first call the
        // pointer is null and delete does nothing.
        delete pDXin;
        pDXin = nullptr;
        // A window once opened is kept until TearDown and is not opened twice. If opening fails,
        // pDXin stays null, so the caller must not use any joystick command after a false result.
        if (withWindow && !windowOpen && !(windowOpen = input_test::OpenWindow())) return false;
        pDXin = new DXInput;
        pDXin->CreateDInput(withWindow ? &window : nullptr, nullptr, false);
        return true;
    }

    tarnex_test::PrivateTempDir tmp;
    std::vector<int> attached;
    std::vector<plat::Joystick*> handles;
    bool windowOpen = false;
    char window = 0;
};

// Worked example for x and y: 20000 lies about 10170 beyond the dead zone of 9830, which stretched
// by 1/0.7 is about 14528; divided by 24000 and cut to four decimals that is 0.6053. For z it is
// simply 20000 / 24000 = 0.8333. Values past 24000 end at 1.0, as 25000 does on z.
TEST_F(Joysticks, AxesOnTheMinusOneToOneScale) {
    plat::Joystick* pad = Attach("Pad");
    StartInput();
    struct Case {
        int raw;
        double xy;  // x and y: range -32768 to 32768, 30 % dead zone, clamp at 24000
        double z;   // z: the device's own range, no dead zone
    } cases[] = {
        {-32768, -1.0, -1.0}, {32767, 1.0, 1.0},       {0, 0.0, 0.0},
        {9830, 0.0, 0.4095},  {-9000, 0.0, -0.375},    {16384, 0.39, 0.6826},
        {25000, 0.9029, 1.0}, {-25000, -0.9029, -1.0}, {20000, 0.6053, 0.8333},
    };
    for (const Case& c : cases) {
        // All three axes get the same raw value, so the differing results come from the scales
        // alone.
        for (int axis = 0; axis < 3; ++axis) ASSERT_TRUE(plat::SetVirtualAxis(pad, axis, c.raw));
        EXPECT_EQ(GETJOYX(0), c.xy) << c.raw;
        EXPECT_EQ(GETJOYY(0), c.xy) << c.raw;
        EXPECT_EQ(GETJOYZ(0), c.z) << c.raw;
    }
}

TEST_F(Joysticks, JoyStateReportsADirectionBeyondHalfWay) {
    plat::Joystick* pad = Attach("Pad");
    StartInput();
    struct Case {
        int rawX, rawY;
        double x, y;
    } cases[] = {
        {-32768, 32767, -1, 1},
        {20000, -20000, 1, -1},  // 0.6 of the way
        {16384, -16384, 0, 0},   // 0.39
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        plat::SetVirtualAxis(pad, 0, c.rawX);
        plat::SetVirtualAxis(pad, 1, c.rawY);
        // Starting at 9, a value no case expects, shows up an output that JOYSTATE fails to write.
        double x = 9, y = 9, b1 = 9, b2 = 9;
        JOYSTATE(x, y, b1, b2);
        EXPECT_EQ(x, c.x) << c.rawX;
        EXPECT_EQ(y, c.y) << c.rawY;
        EXPECT_EQ(b1, 0);
        EXPECT_EQ(b2, 0);
    }
    // Button 1 is the second button, so it must appear in b2 and leave b1 at 0.
    plat::SetVirtualButton(pad, 1, true);
    double x, y, b1, b2;
    JOYSTATE(x, y, b1, b2);
    EXPECT_EQ(b1, 0);
    EXPECT_EQ(b2, 0x80) << "buttons as their raw byte";
}

// The POV value is the angle in hundredths of a degree, clockwise from up, so up itself is 0 and
// the centre needs a value of its own. GETDIGIX and GETDIGIY answer only to the four straight
// directions: a diagonal such as 4500 gives 0 on both.
TEST_F(Joysticks, PovDirections) {
    plat::Joystick* pad = Attach("Pad");
    StartInput();
    struct Case {
        unsigned hat;
        std::uint32_t pov;
        double digiX, digiY;
    } cases[] = {
        {0, kPovCentred, 0, 0},
        {plat::kHatUp, 0, 0, -1},
        {plat::kHatUp | plat::kHatRight, 4500, 0, 0},
        {plat::kHatRight, 9000, 1, 0},
        {plat::kHatDown | plat::kHatRight, 13500, 0, 0},
        {plat::kHatDown, 18000, 0, 1},
        {plat::kHatDown | plat::kHatLeft, 22500, 0, 0},
        {plat::kHatLeft, 27000, -1, 0},
        {plat::kHatUp | plat::kHatLeft, 31500, 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(plat::SetVirtualHat(pad, 0, c.hat));
        DIJOYSTATE s;
        ASSERT_TRUE(pDXin->GetJoystickData(&s, 0));
        EXPECT_EQ(s.rgdwPOV[0], c.pov) << c.hat;
        EXPECT_EQ(s.rgdwPOV[1], kPovCentred) << "the pad has one hat";
        EXPECT_EQ(GETDIGIX(0), c.digiX) << c.hat;
        EXPECT_EQ(GETDIGIY(0), c.digiY) << c.hat;
    }
}

TEST_F(Joysticks, ButtonsAndTheirNumbers) {
    plat::Joystick* pad = Attach("Pad");
    StartInput();
    plat::SetVirtualButton(pad, 0, true);
    plat::SetVirtualButton(pad, 31, true);
    // The pad's buttons run from 0 to 31. A fraction is dropped, so 31.7 reads button 31, while
    // 32, -1 and 1e12 are outside and read as released.
    struct Case {
        double button, value;
    } cases[] = {{0, 0x80}, {1, 0}, {30, 0}, {31, 0x80}, {31.7, 0x80}, {32, 0}, {-1, 0}, {1e12, 0}};
    for (const Case& c : cases) EXPECT_EQ(GETJOYBUTTON(0, c.button), c.value) << c.button;
    plat::SetVirtualButton(pad, 0, false);
    EXPECT_EQ(GETJOYBUTTON(0, 0), 0) << "every command reads a fresh state";
}

TEST_F(Joysticks, NamesCountAndMissingJoysticks) {
    plat::Joystick* first = Attach("First Pad");
    Attach("Second Pad");
    // With the window: "instance, product" (the platform knows one name for
    // both); without it the product name alone.
    struct Case {
        bool withWindow;
        const char* first;
        const char* second;
    } cases[] = {{true, "First Pad, First Pad", "Second Pad, Second Pad"},
                 {false, "First Pad", "Second Pad"}};
    for (const Case& c : cases) {
        if (!StartInput(c.withWindow)) continue;  // no display
        EXPECT_EQ(GETNUMJOYSTICKS(), 2);
        EXPECT_STREQ(GETJOYNAME_Str(0).c_str(), c.first);
        EXPECT_STREQ(GETJOYNAME_Str(1).c_str(), c.second);
        for (double n : {2.0, -1.0, 10.0}) EXPECT_STREQ(GETJOYNAME_Str(n).c_str(), "") << n;
    }

    // Joystick numbers are cut to a signed byte: 256 is joystick 0.
    plat::SetVirtualAxis(first, 0, -32768);
    EXPECT_EQ(GETJOYX(256), -1.0);
    EXPECT_EQ(GETJOYX(0.9), -1.0);

    // A joystick that is not there reads as centred and released.
    for (double n : {2.0, 9.0, 10.0, -1.0, 127.0}) {
        EXPECT_EQ(GETJOYX(n), 0) << n;
        EXPECT_EQ(GETJOYY(n), 0) << n;
        EXPECT_EQ(GETDIGIX(n), 0) << n;
        // A state filled with plain zeros would have its POV at 0, which is up, and give -1 here;
        // a missing joystick must therefore report the centred value.
        EXPECT_EQ(GETDIGIY(n), 0) << n << ": not pushed north";
        EXPECT_EQ(GETJOYBUTTON(n, 0), 0) << n;
        DIJOYSTATE s;
        EXPECT_FALSE(pDXin->GetJoystickData(&s, static_cast<int>(n))) << n;
    }
}

// Eleven pads are attached and numbers 0 to 9 are kept, so J9 is the last with a name and J10 is
// not counted either.
TEST_F(Joysticks, AnEleventhJoystickIsIgnored) {
    const char* names[] = {"J0", "J1", "J2", "J3", "J4", "J5", "J6", "J7", "J8", "J9", "J10"};
    for (const char* name : names) Attach(name);
    StartInput();
    EXPECT_EQ(GETNUMJOYSTICKS(), 10);
    EXPECT_STREQ(GETJOYNAME_Str(9).c_str(), "J9");
    EXPECT_STREQ(GETJOYNAME_Str(10).c_str(), "");
}

TEST_F(Joysticks, WithoutTheWindowOnlyJoysticksZeroAndOneAreRead) {
    plat::Joystick* pads[3] = {Attach("J0"), Attach("J1"), Attach("J2")};
    // Every pad is pushed and pressed alike, so a 0 from joystick 2 means that it was not read,
    // not that it was at rest.
    for (plat::Joystick* pad : pads) {
        plat::SetVirtualAxis(pad, 0, -32768);
        plat::SetVirtualButton(pad, 0, true);
    }
    struct Case {
        bool withWindow;
        double x2, button2;  // joystick 2
    } cases[] = {{false, 0, 0}, {true, -1.0, 0x80}};
    for (const Case& c : cases) {
        if (!StartInput(c.withWindow)) continue;  // no display
        // The count is 3 in both modes: without the window joystick 2 is still counted, though its
        // data cannot be had.
        EXPECT_EQ(GETNUMJOYSTICKS(), 3) << c.withWindow;
        for (double n : {0.0, 1.0}) {
            EXPECT_EQ(GETJOYX(n), -1.0) << n << (c.withWindow ? " window" : " no window");
            EXPECT_EQ(GETJOYBUTTON(n, 0), 0x80) << n;
        }
        EXPECT_EQ(GETJOYX(2), c.x2) << (c.withWindow ? "window" : "no window");
        EXPECT_EQ(GETJOYBUTTON(2, 0), c.button2);
        DIJOYSTATE s;
        EXPECT_EQ(pDXin->GetJoystickData(&s, 2), c.withWindow);
    }
}

TEST_F(Joysticks, AnUnpluggedJoystickReadsAsAtRest) {
    plat::Joystick* pad = Attach("Pad");
    StartInput();
    plat::SetVirtualAxis(pad, 0, 32767);
    plat::SetVirtualButton(pad, 3, true);
    // Confirms that the push was seen while the pad was attached; otherwise the zeros below would
    // prove nothing.
    ASSERT_EQ(GETJOYX(0), 1.0);
    plat::CloseJoystick(pad);
    // The handle is closed and the pad detached by hand here, so both lists are emptied to keep
    // TearDown from doing it a second time.
    handles.clear();
    ASSERT_TRUE(plat::DetachVirtualJoystick(attached[0]));
    attached.clear();
    EXPECT_EQ(GETJOYX(0), 0);
    EXPECT_EQ(GETJOYBUTTON(0, 3), 0);
    // Centred again, not up: a POV left at 0 would give -1.
    EXPECT_EQ(GETDIGIY(0), 0);
}

}  // namespace
