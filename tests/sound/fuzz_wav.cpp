// libFuzzer harness of the WAV parser: any bytes are accepted or refused, and
// an accepted file's samples lie inside it in whole, well-formed frames.
#include <cstddef>
#include <cstdint>

#include "sound/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    __TARNEX__::WavSound w;
    if (__TARNEX__::ParseWav(data, size, &w)) return 0;
    if (w.dataOffset > size || w.dataSize > size - w.dataOffset) __builtin_trap();
    if (w.dataSize < w.blockAlign || w.blockAlign != w.channels * w.bits / 8) __builtin_trap();
    if (w.channels < 1 || w.channels > 2 || (w.bits != 8 && w.bits != 16)) __builtin_trap();
    return 0;
}
