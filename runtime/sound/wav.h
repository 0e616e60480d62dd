// wav.h — the WAV files that LOADSOUND reads: layout, limits and the parser.
//
//   offset  0  "RIFF", size, "WAVE", "fmt "     identifiers are not checked
//          16  format chunk size                16 or more; the rest is skipped
//          20  tag (always taken as PCM), channels, rate, bytes/s (recomputed),
//              block alignment, bits per sample
//   then an optional "fact" chunk, then "data" (size, samples)
//
// The parser works on the file's bytes in memory and checks every size
// against them; the result says where the samples are.
#pragma once

#include <cstddef>
#include <cstdint>

namespace __TARNEX__ {

constexpr std::size_t kWavHeaderBytes = 36;          // through bits per sample
constexpr std::uint32_t kWavMinFormatBytes = 16;     // the PCM format record
constexpr std::size_t kWavMaxFileBytes = 64u << 20;  // larger files are refused
constexpr std::uint32_t kWavMinRate = 100, kWavMaxRate = 200000;

struct WavSound {
    int channels;              // 1 or 2 (more than one in the file: 2)
    std::uint32_t rate;        // samples per second
    std::uint16_t blockAlign;  // bytes per sample frame
    std::uint16_t bits;        // 8 or 16
    std::size_t dataOffset;    // first sample byte in the file
    std::uint32_t dataSize;    // bytes of samples
};

// Parses a WAV file of size bytes. Returns null and fills out when the file
// can be played, else the reason it cannot (what was found, what was expected).
const char* ParseWav(const unsigned char* data, std::size_t size, WavSound* out);

}  // namespace __TARNEX__
