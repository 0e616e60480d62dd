// The keyboard: KEY, the new-character reading behind INKEY$ and INPUT, and
// the device set-up, with the window's key state and with the fallback that
// reads the keys without a window.
#include <SDL.h>
#include <gtest/gtest.h>
#include <tarnex/frame.h>
#include <tarnex/input.h>

#include <memory>
#include <string>

#include "input/dxinput.h"
#include "input_support.h"
#include "platform/platform.h"
#include "support/tempdir.h"

using namespace __TARNEX__;

namespace {

// Runs each test twice, once with a window and once with a null window handle, so both ways of
// reading keys face the same expectations. Hold sets a key's state in the platform layer, and the
// tests read it back through KEY, INKEY_Str or the DXInput object. SetUp must create the global
// pDXin before any read, and TearDown deletes it and sets it back to null. Tests that need
// characters from the layout skip themselves in the run without a window.
class Keyboard : public ::testing::TestWithParam<bool> {
protected:
    bool WithWindow() const { return GetParam(); }
    // A skip here returns before pDXin is created. GoogleTest still calls TearDown afterwards,
    // where deleting a null pDXin does nothing.
    void SetUp() override {
        if (WithWindow()) {
            if (!input_test::OpenWindow()) GTEST_SKIP() << "no display";
        }
        pDXin = new DXInput;
        pDXin->CreateDInput(WithWindow() ? &window : nullptr, nullptr, false);
        // lastpressed is static and outlives each DXInput, so it is zeroed here and in TearDown to
        // give every test the same start.
        DXInput::lastpressed = 0;
    }
    void TearDown() override {
        // Some tests end with keys still held, such as Up in the first one. Without this they
        // would still be down in the next test.
        plat::ClearKeys();
        delete pDXin;
        pDXin = nullptr;
        DXInput::lastpressed = 0;
        if (WithWindow()) input_test::CloseWindow();
    }
    static void Hold(SDL_Scancode sc, bool down = true) { plat::SetKeyDown(sc, down); }

    // As a member it exists before SetUp runs CreateDInput and goes away only after TearDown.
    tarnex_test::PrivateTempDir tmp;  // the fallback logs its missing device here
    // Only the address is used, as a non-null window handle.
    char window = 0;
};

INSTANTIATE_TEST_SUITE_P(Devices, Keyboard, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Window" : "NoWindow"; });

// The number is cut to an integer and then to its low byte: 1.9 gives 1, 257 is 256 + 1, -255 +
// 256 is 1, and 712 - 512 is 200.
TEST_P(Keyboard, KeyUsesTheLowByteOfTheNumber) {
    Hold(SDL_SCANCODE_ESCAPE);
    Hold(SDL_SCANCODE_UP);
    struct Case {
        double key;
        double down;
    } cases[] = {
        {1, 1}, {257, 1}, {1.9, 1}, {-255, 1},  // all read key 1, Escape
        {2, 0}, {0, 0},   {255, 0}, {200, 1},  {200 + 512, 1}, {203, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(KEY(c.key), c.down) << "KEY " << c.key;
    Hold(SDL_SCANCODE_ESCAPE, false);
    EXPECT_EQ(KEY(1), 0) << "the state is refreshed by every KEY";
}

TEST_P(Keyboard, TheGamesKeysReadThroughKey) {
    struct Case {
        SDL_Scancode sc;
        int dik;
    } cases[] = {{SDL_SCANCODE_UP, 200},    {SDL_SCANCODE_DOWN, 208}, {SDL_SCANCODE_LEFT, 203},
                 {SDL_SCANCODE_RIGHT, 205}, {SDL_SCANCODE_LCTRL, 29}, {SDL_SCANCODE_ESCAPE, 1}};
    for (const Case& c : cases) {
        Hold(c.sc);
        for (const Case& other : cases)
            EXPECT_EQ(KEY(other.dik), other.dik == c.dik ? 1 : 0)
                << SDL_GetScancodeName(c.sc) << " held, KEY " << other.dik;
        // Released before the next round, since the inner loop expects exactly one of the six keys
        // to read 1.
        Hold(c.sc, false);
    }
}

TEST_P(Keyboard, AHeldKeyGivesItsCharacterOnce) {
    if (!WithWindow()) GTEST_SKIP() << "the layout's characters come from the window system";
    Hold(SDL_SCANCODE_A);
    EXPECT_EQ(pDXin->GetKeyChar(), 'a');
    EXPECT_EQ(pDXin->GetKeyChar(), 0);
    EXPECT_EQ(pDXin->GetKeyChar(), 0);
    Hold(SDL_SCANCODE_A, false);
    EXPECT_EQ(pDXin->GetKeyChar(), 0);
    Hold(SDL_SCANCODE_A);
    EXPECT_EQ(pDXin->GetKeyChar(), 'a') << "a new press after a read that found no key";

    // INKEY$ is the same reading as a string.
    Hold(SDL_SCANCODE_A, false);
    // This read with nothing held also makes the next press of A count as new, after 'a' was
    // already given above.
    EXPECT_STREQ(INKEY_Str().c_str(), "");
    Hold(SDL_SCANCODE_A);
    EXPECT_STREQ(INKEY_Str().c_str(), "a");
    EXPECT_STREQ(INKEY_Str().c_str(), "");
}

TEST_P(Keyboard, ShiftAndTheLowestNumberDecide) {
    if (!WithWindow()) GTEST_SKIP() << "the layout's characters come from the window system";
    Hold(SDL_SCANCODE_LSHIFT);
    Hold(SDL_SCANCODE_A);
    EXPECT_EQ(pDXin->GetKeyChar(), 'A') << "Shift alone gives no character; Shift + A gives A";
    Hold(SDL_SCANCODE_LSHIFT, false);
    Hold(SDL_SCANCODE_RSHIFT);
    Hold(SDL_SCANCODE_A, false);
    // The result is dropped. The read only lets the reader see A up, with Shift alone held, before
    // B goes down.
    pDXin->GetKeyChar();
    Hold(SDL_SCANCODE_B);
    EXPECT_EQ(pDXin->GetKeyChar(), 'B');
    Hold(SDL_SCANCODE_RSHIFT, false);
    Hold(SDL_SCANCODE_B, false);
    pDXin->GetKeyChar();

    // A (30) and Q (16) together: Q has the lower number.
    Hold(SDL_SCANCODE_A);
    Hold(SDL_SCANCODE_Q);
    EXPECT_EQ(pDXin->GetKeyChar(), 'q');
}

TEST_P(Keyboard, KeysWithoutTextGiveNoCharacter) {
    if (!WithWindow()) GTEST_SKIP() << "the layout's characters come from the window system";
    struct Case {
        int dik;
        int expected;
    } cases[] = {
        {DIK_RETURN, 10},
        {DIK_NUMPADENTER, 10},
        {DIK_BACK, 8},
        {0x39 /* Space */, ' '},
        {0x02 /* 1 */, '1'},
        {0x4F /* keypad 1 */, '1'},
        {DIK_ESCAPE, 0},
        {0x0F /* Tab */, 0},
        {DIK_LSHIFT, 0},
        {DIK_RSHIFT, 0},
        {DIK_LCONTROL, 0},
        {DIK_LMENU, 0},
        {DIK_CAPITAL, 0},
        {DIK_NUMLOCK, 0},
        {DIK_APPS, 0},
        {0xC8 /* Up */, 0},
        {0xD3 /* Delete */, 0},
        {0x3B /* F1 */, 0},
        {0, 0},
        {0x54 /* no key */, 0},
    };
    // Scan2Ascii is asked by key number with no key held, so the 1 key gives its unshifted
    // character. A result of 0 means no character.
    for (const Case& c : cases) EXPECT_EQ(pDXin->Scan2Ascii(c.dik), c.expected) << c.dik;
}

TEST_P(Keyboard, DevicesThePlatformLacksAreLogged) {
    std::string log = tarnex_test::ReadFile(tmp.ErrorLogPath());
    if (WithWindow()) {
        EXPECT_EQ(log, "");
        EXPECT_TRUE(pDXin->m_directInput && pDXin->m_keyboard);
        // With a window the table maps each number to itself. ASSERT stops at the first wrong
        // entry instead of reporting up to 255 of them.
        for (int k = 0; k < 255; ++k) ASSERT_EQ(pDXin->m_keyTable[k], k);
    } else {
        EXPECT_EQ(log, "No DX_Input\r\n");
        EXPECT_FALSE(pDXin->m_keyboard || pDXin->m_mouse);
        EXPECT_EQ(pDXin->m_keyTable[1], SDL_SCANCODE_ESCAPE) << "keys are read by scan code";
        EXPECT_EQ(pDXin->m_keyTable[0], 0xFF);
    }
    // The loop above stops at 254. This last entry is 0xFF in both set-ups, so it is checked once
    // for both.
    EXPECT_EQ(pDXin->m_keyTable[255], 0xFF);
}

}  // namespace
