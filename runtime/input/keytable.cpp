// The scan code to DirectInput key number table, made of the rows of keytable.inc.
#include "input/keytable.h"

namespace __TARNEX__ {

// Expands the rows into one array, from which two direct indexes are filled on the first lookup,
// so either direction then costs one array read.
const KeyMapping kKeyTable[] = {
#define TARNEX_KEY(scancode, dik, name, constant) {scancode, dik, name},
#include "input/keytable.inc"
#undef TARNEX_KEY
};
const std::size_t kKeyTableSize = sizeof kKeyTable / sizeof kKeyTable[0];

namespace {

struct Lookup {
    std::uint8_t dikOf[512] = {};
    std::uint16_t scancodeOf[256] = {};
    Lookup() {
        // Runs backwards so that the earliest row is written last and wins a shared number.
        for (std::size_t i = kKeyTableSize; i-- > 0;) {
            dikOf[kKeyTable[i].scancode] = kKeyTable[i].dik;
            scancodeOf[kKeyTable[i].dik] = kKeyTable[i].scancode;
        }
    }
};

const Lookup& Tables() {
    static const Lookup lookup;
    return lookup;
}

}  // namespace

int DikFromScancode(int scancode) {
    // The range check guards the array index; entries no row filled stay 0.
    return scancode > 0 && scancode < 512 ? Tables().dikOf[scancode] : 0;
}

int ScancodeFromDik(int dik) {
    return dik > 0 && dik < 256 ? Tables().scancodeOf[dik] : 0;
}

}  // namespace __TARNEX__
