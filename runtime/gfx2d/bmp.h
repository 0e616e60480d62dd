// bmp.h — the BMP file format as the renderer reads and writes it: its
// constants, the header check and the decoder. Pure code (no GL), so that
// tests and the fuzzer can run it on bytes in memory.
//
//   ReadBMPHeader   checks the file and information headers, gives the size
//   DecodeBMP       the whole picture as 0x00BBGGRR colours, top row first
//   ReadFilePrefix  the first bytes of a file and its real size
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace __TARNEX__ {

namespace bmp {
constexpr std::uint8_t kSignature[2] = {'B', 'M'};
constexpr std::size_t kFileHeaderSize = 14;  // "BM", file size, reserved, data offset
constexpr std::size_t kInfoHeaderSize = 40;  // the information header we read
constexpr std::size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;  // 54
constexpr std::size_t kOffDataOffset = 10;                               // in the file header
constexpr std::size_t kOffInfoSize = 0;  // in the information header: its size
constexpr std::size_t kOffWidth = 4;
constexpr std::size_t kOffHeight = 8;
constexpr std::size_t kOffBitCount = 14;
constexpr std::size_t kPaletteEntrySize = 4;  // blue, green, red, unused
constexpr std::size_t kMaxPaletteEntries = 256;
// The sprite tables keep picture sizes in signed 16 bits.
constexpr int kMaxDimension = 32767;
constexpr std::int32_t kPixelsPerMetre = 10000;  // written by SaveBMPFile
}  // namespace bmp

struct BmpHeader {
    int width = 0;               // absolute value of the stored width, > 0
    bool negativeWidth = false;  // stored negative: a size, but no decodable rows
    int height = 0;              // absolute value of the stored height, > 0
    bool topDown = false;        // the stored height was negative: top row first
    int bitCount = 0;            // as stored; DecodeBMP accepts 8, 24 and 32
    std::size_t dataOffset = 0;
    std::size_t fileSize = 0;
};

struct BmpImage {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00BBGGRR, row 0 at the top
    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// Checks the headers of a file of fileSize bytes whose first size bytes are
// data. False (with the reason in *why when given) for anything that is no
// readable BMP header: short headers, a wrong signature, a data offset inside
// the headers or past the end, a width or height of 0 or INT_MIN, a size
// beyond kMaxDimension. Width and height are given as absolute values.
bool ReadBMPHeader(const std::uint8_t* data, std::size_t size, std::size_t fileSize,
                   BmpHeader& header, std::string* why = nullptr);

// Decodes a whole file held in memory. Besides the header checks it refuses
// a negative width, bit counts other than 8, 24 and 32, pixel data that the file does not hold
// and palette indices beyond the palette. Memory used is bounded by size.
bool DecodeBMP(const std::uint8_t* data, std::size_t size, BmpImage& image,
               std::string* why = nullptr);

// Reads at most limit bytes from the start of a file into out and gives the
// file's size. False when the file cannot be opened.
bool ReadFilePrefix(const char* path, std::size_t limit, std::vector<std::uint8_t>& out,
                    std::size_t& fileSize);

}  // namespace __TARNEX__
