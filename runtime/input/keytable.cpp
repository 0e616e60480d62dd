// The scan code to DirectInput key number table.
#include "input/keytable.h"

namespace __TARNEX__ {

// Rows pairing scan codes with key numbers are the single source for both directions of
// translation. The first lookup in either direction builds two arrays from the rows, and later
// lookups just index them. The keyboard refresh in DXInput walks the rows directly instead, so
// either of two keys sharing a number marks that number as down. Row order matters only where a
// number occurs twice: the earlier row decides which scan code the reverse lookup gives.
const KeyMapping kKeyTable[] = {
    // Main block: letters (HID 4-29).
    {4, 0x1E, "A"},
    {5, 0x30, "B"},
    {6, 0x2E, "C"},
    {7, 0x20, "D"},
    {8, 0x12, "E"},
    {9, 0x21, "F"},
    {10, 0x22, "G"},
    {11, 0x23, "H"},
    {12, 0x17, "I"},
    {13, 0x24, "J"},
    {14, 0x25, "K"},
    {15, 0x26, "L"},
    {16, 0x32, "M"},
    {17, 0x31, "N"},
    {18, 0x18, "O"},
    {19, 0x19, "P"},
    {20, 0x10, "Q"},
    {21, 0x13, "R"},
    {22, 0x1F, "S"},
    {23, 0x14, "T"},
    {24, 0x16, "U"},
    {25, 0x2F, "V"},
    {26, 0x11, "W"},
    {27, 0x2D, "X"},
    {28, 0x15, "Y"},
    {29, 0x2C, "Z"},
    // Digit row 1-9, 0 (HID 30-39).
    {30, 0x02, "1"},
    {31, 0x03, "2"},
    {32, 0x04, "3"},
    {33, 0x05, "4"},
    {34, 0x06, "5"},
    {35, 0x07, "6"},
    {36, 0x08, "7"},
    {37, 0x09, "8"},
    {38, 0x0A, "9"},
    {39, 0x0B, "0"},
    {40, 0x1C, "Return"},
    {41, 0x01, "Escape"},
    {42, 0x0E, "Backspace"},
    {43, 0x0F, "Tab"},
    {44, 0x39, "Space"},
    {45, 0x0C, "-"},
    {46, 0x0D, "="},
    {47, 0x1A, "["},
    {48, 0x1B, "]"},
    {49, 0x2B, "\\"},
    {50, 0x2B, "#"},  // the ISO key beside Return sends the backslash key's number
    {51, 0x27, ";"},
    {52, 0x28, "'"},
    {53, 0x29, "`"},
    {54, 0x33, ","},
    {55, 0x34, "."},
    {56, 0x35, "/"},
    {57, 0x3A, "CapsLock"},
    // Function keys F1-F12 (HID 58-69).
    {58, 0x3B, "F1"},
    {59, 0x3C, "F2"},
    {60, 0x3D, "F3"},
    {61, 0x3E, "F4"},
    {62, 0x3F, "F5"},
    {63, 0x40, "F6"},
    {64, 0x41, "F7"},
    {65, 0x42, "F8"},
    {66, 0x43, "F9"},
    {67, 0x44, "F10"},
    {68, 0x57, "F11"},
    {69, 0x58, "F12"},
    // The block above the arrows and the arrows (extended keys).
    {70, 0xB7, "PrintScreen"},
    {71, 0x46, "ScrollLock"},
    {72, 0xC5, "Pause"},
    {73, 0xD2, "Insert"},
    {74, 0xC7, "Home"},
    {75, 0xC9, "PageUp"},
    {76, 0xD3, "Delete"},
    {77, 0xCF, "End"},
    {78, 0xD1, "PageDown"},
    {79, 0xCD, "Right"},
    {80, 0xCB, "Left"},
    {81, 0xD0, "Down"},
    {82, 0xC8, "Up"},
    // Keypad.
    {83, 0x45, "Numlock"},
    {84, 0xB5, "Keypad /"},
    {85, 0x37, "Keypad *"},
    {86, 0x4A, "Keypad -"},
    {87, 0x4E, "Keypad +"},
    {88, 0x9C, "Keypad Enter"},
    {89, 0x4F, "Keypad 1"},
    {90, 0x50, "Keypad 2"},
    {91, 0x51, "Keypad 3"},
    {92, 0x4B, "Keypad 4"},
    {93, 0x4C, "Keypad 5"},
    {94, 0x4D, "Keypad 6"},
    {95, 0x47, "Keypad 7"},
    {96, 0x48, "Keypad 8"},
    {97, 0x49, "Keypad 9"},
    {98, 0x52, "Keypad 0"},
    {99, 0x53, "Keypad ."},
    {100, 0x56, "NonUS \\"},  // the 105th key, between left Shift and Z
    {101, 0xDD, "Application"},
    {102, 0xDE, "Power"},
    {103, 0x8D, "Keypad ="},
    {104, 0x64, "F13"},
    {105, 0x65, "F14"},
    {106, 0x66, "F15"},
    {127, 0xA0, "Mute"},
    {128, 0xB0, "VolumeUp"},
    {129, 0xAE, "VolumeDown"},
    {133, 0xB3, "Keypad ,"},
    // Japanese and Brazilian keys.
    {135, 0x73, "International1"},
    {136, 0x70, "International2"},
    {137, 0x7D, "International3"},
    {138, 0x79, "International4"},
    {139, 0x7B, "International5"},
    // Modifiers.
    {224, 0x1D, "Left Ctrl"},
    {225, 0x2A, "Left Shift"},
    {226, 0x38, "Left Alt"},
    {227, 0xDB, "Left GUI"},
    {228, 0x9D, "Right Ctrl"},
    {229, 0x36, "Right Shift"},
    {230, 0xB8, "Right Alt"},
    {231, 0xDC, "Right GUI"},
    // Media and application keys.
    {258, 0x99, "AudioNext"},
    {259, 0x90, "AudioPrev"},
    {260, 0xA4, "AudioStop"},
    {261, 0xA2, "AudioPlay"},
    {262, 0xA0, "AudioMute"},
    {263, 0xED, "MediaSelect"},
    {265, 0xEC, "Mail"},
    {266, 0xA1, "Calculator"},
    {267, 0xEB, "Computer"},
    {268, 0xE5, "AC Search"},
    {269, 0xB2, "AC Home"},
    {270, 0xEA, "AC Back"},
    {271, 0xE9, "AC Forward"},
    {272, 0xE8, "AC Stop"},
    {273, 0xE7, "AC Refresh"},
    {274, 0xE6, "AC Bookmarks"},
    {282, 0xDF, "Sleep"},
};
// Counted from the array itself, so added rows are picked up by the lookups and the keyboard
// refresh alike. The extern declarations in the header give both constants external linkage, which
// a namespace-scope const would otherwise lack.
const std::size_t kKeyTableSize = sizeof kKeyTable / sizeof kKeyTable[0];

namespace {

// Both directions as directly indexed arrays. Entries no row fills stay 0, which means no mapping,
// so 0 cannot serve as a real number on either side.
struct Lookup {
    std::uint8_t dikOf[512] = {};
    std::uint16_t scancodeOf[256] = {};
    Lookup() {
        // Runs from the last row to the first so that the earliest row writes last and wins. For
        // 0x2B, row 50 is stored first and row 49 then replaces it, so the reverse lookup gives
        // 49, while scan codes 49 and 50 both still lead to 0x2B.
        for (std::size_t i = kKeyTableSize; i-- > 0;) {
            // The index is not checked here: every scan code in the table must stay below 512. The
            // highest at present is 282.
            dikOf[kKeyTable[i].scancode] = kKeyTable[i].dik;
            scancodeOf[kKeyTable[i].dik] = kKeyTable[i].scancode;
        }
    }
};

// Built on the first call, so a lookup made during another file's static initialisation also finds
// the arrays filled.
const Lookup& Tables() {
    static const Lookup lookup;
    return lookup;
}

}  // namespace

// The range test comes before the indexing, so negative codes and codes from 512 up give 0 instead
// of reading outside the array.
int DikFromScancode(int scancode) {
    return scancode > 0 && scancode < 512 ? Tables().dikOf[scancode] : 0;
}

// DXInput relies on the 0: DXtoVK then leaves the entry at kNoKey, and Scan2Ascii reports no
// character. For example, 0x9C gives 88, while 0 and 256 fail the range test.
int ScancodeFromDik(int dik) {
    return dik > 0 && dik < 256 ? Tables().scancodeOf[dik] : 0;
}

}  // namespace __TARNEX__
