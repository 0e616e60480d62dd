// Test helpers of the 2D renderer (no test framework, so that the fuzzer can
// link them too): a builder of small BMP files in memory and scratch files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gfx2dtest {

// A BMP file in memory. pixel(x, y) gives 0x00BBGGRR for 24/32 bits or the
// palette index for 8 bits, y counted from the top of the picture.
struct BmpSpec {
    int width = 4, height = 3;
    int bits = 24;
    bool topDown = false;
    int infoSize = 40;  // the information header's size; longer ones are zero-filled
    std::vector<std::uint32_t> palette;  // 8 bits: 0x00BBGGRR entries
    std::function<std::uint32_t(int x, int y)> pixel = [](int, int) { return 0x336699u; };
};
std::vector<std::uint8_t> BuildBmp(const BmpSpec& layout);

// Little-endian field edits of a built file.
void Poke32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value);
void Poke16(std::vector<std::uint8_t>& file, std::size_t at, std::uint16_t value);

// A fresh directory for the test's files, ending with '/', and files in it.
// Child processes share their parent's; the process that made it removes it
// when it ends.
std::string ScratchDir();
std::string WriteScratch(const std::string& name, const std::vector<std::uint8_t>& bytes);

}  // namespace gfx2dtest
