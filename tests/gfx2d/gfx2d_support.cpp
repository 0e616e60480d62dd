/*
 * Builds BMP files in memory from a BmpSpec, patches numbers inside them and writes them to a
 * scratch directory shared with child processes. BuildBmp appends headers, palette and rows in
 * file order through Put, low byte first, so sizes and offsets are worked out beforehand.
 * WriteScratch takes its directory from ScratchDir, which chooses it on first use and keeps it.
 */
#include "gfx2d_support.h"

#include <cstdlib>
#include <fstream>

#include "support/platform_compat.h"
#include "support/tempdir.h"

namespace gfx2dtest {

namespace {
void Put(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
}  // namespace

std::vector<std::uint8_t> BuildBmp(const BmpSpec& s) {
    const int bpp = s.bits / 8;
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits give (9 + 3) & ~3 = 12.
    const std::size_t stride = (std::size_t(s.width) * bpp + 3) & ~std::size_t(3);
    const std::size_t paletteBytes = s.bits == 8 ? s.palette.size() * 4 : 0;
    const std::size_t offset = 14 + std::size_t(s.infoSize) + paletteBytes;
    std::vector<std::uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    Put(b, static_cast<std::uint32_t>(offset + stride * s.height), 4);
    Put(b, 0, 4);
    Put(b, static_cast<std::uint32_t>(offset), 4);
    Put(b, static_cast<std::uint32_t>(s.infoSize), 4);
    Put(b, static_cast<std::uint32_t>(s.width), 4);
    Put(b, static_cast<std::uint32_t>(s.topDown ? -s.height : s.height), 4);
    Put(b, 1, 2);
    Put(b, static_cast<std::uint32_t>(s.bits), 2);
    // These 24 bytes complete a 40-byte info header; a larger infoSize is filled with zeros below.
    for (int i = 0; i < 6; ++i) Put(b, 0, 4);
    while (b.size() < 14 + std::size_t(s.infoSize)) b.push_back(0);
    for (std::uint32_t c : s.palette) {
        if (s.bits != 8) break;
        Put(b, (c >> 16) & 0xFF, 1);
        Put(b, (c >> 8) & 0xFF, 1);
        Put(b, c & 0xFF, 1);
        Put(b, 0, 1);
    }
    for (int row = 0; row < s.height; ++row) {
        // s.pixel counts y from the top in both orders: with height 8, bottom-up row 0 asks for y
        // = 7.
        const int y = s.topDown ? row : s.height - 1 - row;
        std::size_t start = b.size();
        for (int x = 0; x < s.width; ++x) {
            const std::uint32_t v = s.pixel(x, y);
            if (bpp == 1) {
                Put(b, v & 0xFF, 1);
            } else {
                Put(b, (v >> 16) & 0xFF, 1);
                Put(b, (v >> 8) & 0xFF, 1);
                Put(b, v & 0xFF, 1);
                if (bpp == 4) Put(b, 0xEE, 1);
            }
        }
        while (b.size() - start < stride) b.push_back(0);
    }
    return b;
}

// Overwrites in place, so at + 4 must not pass the end of f.
void Poke32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Poke16(std::vector<std::uint8_t>& f, std::size_t at, std::uint16_t v) {
    f[at] = static_cast<std::uint8_t>(v);
    f[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

std::string ScratchDir() {
    static std::string dir;
    if (dir.empty()) {
        if (const char* shared = std::getenv("TARNEX_GFX2D_SCRATCH")) {
            dir = shared;
        } else {
            dir = tarnex_test::FreshDir();                   // removed when this process ends
            // Must be set before a child starts, which then takes the branch above.
            setenv("TARNEX_GFX2D_SCRATCH", dir.c_str(), 1);  // child processes share it
        }
    }
    return dir;
}

std::string WriteScratch(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = ScratchDir() + name;
    // The temporary stream closes with this statement, so the file is flushed before its path is
    // returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

}  // namespace gfx2dtest
