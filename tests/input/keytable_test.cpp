// The scan code to DirectInput key number table.
#include "input/keytable.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace __TARNEX__;

namespace {

// Keys by their window-system names (independent of the table's own names)
// against the DirectInput numbers games are written with.
TEST(KeyTable, NamedKeysGiveTheirDirectInputNumbers) {
    struct Case {
        const char* sdlName;
        int dik;
    } cases[] = {
        {"Escape", 1},
        {"1", 2},
        {"0", 11},
        {"-", 12},
        {"Backspace", 14},
        {"Tab", 15},
        {"Q", 16},
        {"Return", 28},
        {"Left Ctrl", 29},
        {"A", 30},
        {"`", 41},
        {"Left Shift", 42},
        {"\\", 43},
        {"Z", 44},
        {"M", 50},
        {"/", 53},
        {"Right Shift", 54},
        {"Keypad *", 55},
        {"Left Alt", 56},
        {"Space", 57},
        {"CapsLock", 58},
        {"F1", 59},
        {"F4", 62},
        {"F10", 68},
        {"Numlock", 69},
        {"ScrollLock", 70},
        {"Keypad 7", 71},
        {"Keypad -", 74},
        {"Keypad +", 78},
        {"Keypad 0", 82},
        {"Keypad .", 83},
        {"F11", 87},
        {"F12", 88},
        {"Keypad Enter", 156},
        {"Right Ctrl", 157},
        {"Keypad /", 181},
        {"PrintScreen", 183},
        {"Right Alt", 184},
        {"Pause", 197},
        {"Home", 199},
        {"Up", 200},
        {"PageUp", 201},
        {"Left", 203},
        {"Right", 205},
        {"End", 207},
        {"Down", 208},
        {"PageDown", 209},
        {"Insert", 210},
        {"Delete", 211},
        {"Left GUI", 219},
        {"Right GUI", 220},
    };
    for (const Case& c : cases) {
        int sc = SDL_GetScancodeFromName(c.sdlName);
        ASSERT_NE(sc, SDL_SCANCODE_UNKNOWN) << c.sdlName;
        EXPECT_EQ(DikFromScancode(sc), c.dik) << c.sdlName;
        EXPECT_EQ(ScancodeFromDik(c.dik), sc) << c.sdlName;
    }
    // Keys whose window-system name changes with the keymap once a window is
    // open (the Application key becomes "Menu" on X11): by scan code.
    EXPECT_EQ(DikFromScancode(SDL_SCANCODE_APPLICATION), 0xDD);
    // The 105th key of an ISO keyboard, and the ISO key beside Return.
    EXPECT_EQ(DikFromScancode(SDL_SCANCODE_NONUSBACKSLASH), 0x56);
    EXPECT_EQ(DikFromScancode(SDL_SCANCODE_NONUSHASH), 0x2B);
}

TEST(KeyTable, EveryKeyOfA105KeyKeyboardHasItsOwnNumber) {
    std::set<int> keys;
    for (int sc = SDL_SCANCODE_A; sc <= SDL_SCANCODE_NONUSBACKSLASH; ++sc) keys.insert(sc);
    keys.insert(SDL_SCANCODE_APPLICATION);
    for (int sc = SDL_SCANCODE_LCTRL; sc <= SDL_SCANCODE_RGUI; ++sc) keys.insert(sc);
    keys.erase(SDL_SCANCODE_NONUSHASH);  // shares the backslash key's number

    std::map<int, int> owner;  // DirectInput number -> scan code
    for (int sc : keys) {
        int dik = DikFromScancode(sc);
        EXPECT_NE(dik, 0) << SDL_GetScancodeName(static_cast<SDL_Scancode>(sc));
        auto [it, fresh] = owner.emplace(dik, sc);
        EXPECT_TRUE(fresh) << SDL_GetScancodeName(static_cast<SDL_Scancode>(sc)) << " and "
                           << SDL_GetScancodeName(static_cast<SDL_Scancode>(it->second))
                           << " share " << dik;
    }
    EXPECT_EQ(keys.size(), 105u);
    EXPECT_EQ(owner.size(), 105u);
}

TEST(KeyTable, LookupsRefuseWhatIsNoKey) {
    for (int sc : {-1, 0, 3, 511, 512, 100000}) EXPECT_EQ(DikFromScancode(sc), 0) << sc;
    for (int dik : {-1, 0, 0xFF, 256}) EXPECT_EQ(ScancodeFromDik(dik), 0) << dik;
}

}  // namespace
