// util2d.h — small helpers shared by the 2D command files: argument
// conversions, slot checks and the name resolution of every 2D loader.
#pragma once

#include <cstdint>
#include <string>

#include "gfx2d/opengliridel.h"

namespace __TARNEX__ {

// A command-language number as an integer: truncated toward zero, saturated
// to the int range, NaN as 0.
inline int ToInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

// Truncated toward zero, then cut to its low 16 bits (screen coordinates).
inline std::int16_t To16(double v) {
    long long i = (v == v && v < 9.2e18 && v > -9.2e18) ? static_cast<long long>(v) : 0;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(i & 0xFFFF));
}

// A colour value: truncated to a 64-bit integer, its low 32 bits kept.
inline std::uint32_t ToColour(double v) {
    long long i = (v == v && v < 9.2e18 && v > -9.2e18) ? static_cast<long long>(v) : 0;
    return static_cast<std::uint32_t>(static_cast<unsigned long long>(i) & 0xFFFFFFFFu);
}

inline bool ValidSlot(int slot) {
    return slot >= 0 && slot < kSpriteSlots;
}
inline bool ValidSurface(int n) {
    return n >= 0 && n < kSurfaces;
}

// The smallest power of two at or above n (1 for n below 2).
inline int Pow2AtLeast(int n) {
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

// The name resolution of every loading command of the 2D renderer: true with
// the path to load when the file exists, false (and a line in the error log
// naming the command and the file) when it is found nowhere.
bool ResolveFile(const char* name, std::string& path, const char* command);

// Ends the program for a picture a command cannot do without (error 3).
[[noreturn]] void FatalPicture(const char* command, const char* file, const std::string& why);

// True while a rendering context exists, so that GL objects can be deleted.
bool HasGLContext();

}  // namespace __TARNEX__

namespace __TARNEX__ {

// Turns an RGBA buffer (rows bottom first) into its normal map in place: the
// blue byte is the height; neighbours wrap around at the edges.
void build_detail_normalmap(std::uint8_t* rgba, int width, int height);

}  // namespace __TARNEX__
