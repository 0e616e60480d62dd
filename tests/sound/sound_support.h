// Test fixtures of the sound tests: WAV files and a raw video built in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace sound_test {

using Bytes = std::vector<unsigned char>;

struct WavSpec {
    std::uint16_t channels = 1;
    std::uint32_t rate = 11025;
    std::uint16_t bits = 8;
    std::uint32_t frames = 64;
    std::uint32_t formatExtra = 0;  // bytes of format chunk beyond 16
    bool fact = false;              // a "fact" chunk before "data"
};

// A WAV of a square wave (amplitude about a quarter of full scale) in every
// channel. The field offsets of the result are those of the header layout.
Bytes BuildWav(const WavSpec& layout);
// Offset of the "data" chunk header in a file from BuildWav(layout).
std::size_t DataChunkOffset(const WavSpec& layout);

using tarnex_test::Put16;
using tarnex_test::Put32;
using tarnex_test::WriteFile;

// A YUV4MPEG2 video of w x h (h even) at 10 frames a second, frames long:
// the upper half red, the lower half blue.
Bytes BuildRedOverBlueY4m(int w, int h, int frames);
// The same picture as an uncompressed AVI: 24-bit RGB, 10 frames a second.
Bytes BuildRedOverBlueAvi(int w, int h, int frames);

}  // namespace sound_test
