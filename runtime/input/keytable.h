// keytable.h — the one table from the platform's scan codes (USB HID usage
// numbers) to DirectInput key numbers (the DIK_ numbering every key command
// speaks), for the keys of a 105-key keyboard, the keypad and the extended
// and media keys.
#pragma once

#include <cstddef>
#include <cstdint>

namespace __TARNEX__ {

struct KeyMapping {
    std::uint16_t scancode;  // USB HID usage (the platform's numbering)
    std::uint8_t dik;        // DirectInput key number
    const char* name;        // the key, for messages and tests
};

extern const KeyMapping kKeyTable[];
extern const std::size_t kKeyTableSize;

// DirectInput number of a scan code; 0 when the key has none.
int DikFromScancode(int scancode);
// The scan code of a DirectInput number (the first one in the table when two
// keys share a number); 0 when no key has it.
int ScancodeFromDik(int dik);

}  // namespace __TARNEX__
