// Test helpers of the 2D renderer: a builder of small BMP files in memory,
// scratch files, and a fixture that opens the real window and context.
#pragma once

#include <gtest/gtest.h>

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
    std::vector<std::uint32_t> palette;  // 8 bits: 0x00BBGGRR entries
    std::function<std::uint32_t(int x, int y)> pixel = [](int, int) { return 0x336699u; };
};
std::vector<std::uint8_t> BuildBmp(const BmpSpec& spec);

// Little-endian field edits of a built file.
void Poke32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value);
void Poke16(std::vector<std::uint8_t>& file, std::size_t at, std::uint16_t value);

// A fresh directory for the test's files, and files in it.
std::string ScratchDir();
std::string WriteScratch(const std::string& name, const std::vector<std::uint8_t>& bytes);

// Opens the window (kWidth x kHeight) and the renderer once per program;
// every test starts with a cleared frame, alpha mode 0 and the full viewport.
constexpr int kWidth = 320, kHeight = 240;
class GLTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    // The back buffer's colour at (x, y), y from the top, as 0x00BBGGRR.
    static std::uint32_t Pixel(int x, int y);
};

}  // namespace gfx2dtest
