// Fixtures every test program may use: files written whole, a scratch
// directory, little-endian field edits, and small valid BMP and DDD files
// built in memory (no test framework here, so that the fuzzers link it too).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarnex_test {

// Writes the bytes as the whole file at path (made or emptied first).
void WriteFile(const std::string& path, const std::string& bytes);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// One directory of this test program for the files of its tests, ending with
// '/'. Child processes share their parent's; the process that made it removes
// it when it ends.
std::string ScratchDir();
// Writes a file of that name into ScratchDir(); returns its path.
std::string WriteScratch(const std::string& name, const std::vector<std::uint8_t>& bytes);

// Little-endian field edits of a built file.
inline void Put16(std::vector<std::uint8_t>& file, std::size_t at, std::uint16_t value) {
    file[at] = static_cast<std::uint8_t>(value);
    file[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
inline void Put32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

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

// A DDD file in memory, field by field; Bytes() lays it out as the format says.
struct DDDFile {
    struct Vertex {
        std::uint8_t x, y, z, normal, colour;
    };
    struct Frame {
        std::int32_t count = -1;  // -1: the number of vertices
        float offset[3] = {0, 0, 0};
        float scale[3] = {1, 1, 1};
        std::vector<Vertex> vertices;
    };
    std::uint32_t magic = 0x00C6B317u;
    double version = 1.02;
    std::int32_t frameCount = -1, colourCount = -1, pairCount = -1;  // -1: from the vectors
    std::vector<std::uint32_t> colours;
    std::vector<float> pairs;  // u0, v0, u1, v1, ...
    std::vector<Frame> frames;
    std::vector<std::uint8_t> trailing;

    std::vector<std::uint8_t> Bytes() const;
};

// Two frames of a strip marker and four vertices, two colours, texture pairs.
DDDFile SmallAnimatedFile();

}  // namespace tarnex_test
