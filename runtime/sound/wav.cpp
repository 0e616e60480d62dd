// The WAV parser behind LOADSOUND.
#include "sound/wav.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/printfcheck.h"

namespace __TARNEX__ {
namespace {

// Checks a WAV file held in memory and yields either a description of its samples or a reason for
// refusing it. Fields at fixed offsets are checked first, then at most two chunks are walked to
// find the samples. The little-endian readers test no bounds themselves, so ParseWav compares
// sizes before it calls them.
std::uint16_t U16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t U32(const unsigned char* p) {
    // Each byte is widened to unsigned first; as an int, a top byte of 128 or more would not fit
    // after the shift by 24.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// The refusal text; one parse at a time (the run-time is single-threaded).
TARNEX_PRINTF(1, 2) const char* Refuse(const char* format, ...) {
    // Static so that the pointer outlives the call. The next refusal overwrites the text, so a
    // caller that keeps it must copy it, as LoadFromFile does into its string.
    static char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

using ull = unsigned long long;

}  // namespace

const char* ParseWav(const unsigned char* data, std::size_t size, WavSound* out) {
    // The last fixed field, bits, ends at byte 36, so this check covers all the header reads
    // below.
    if (size < kWavHeaderBytes)
        return Refuse("file of %llu bytes, expected a header of %llu", ull(size),
                      ull(kWavHeaderBytes));
    if (size > kWavMaxFileBytes)
        return Refuse("file of %llu bytes, expected at most %llu", ull(size),
                      ull(kWavMaxFileBytes));

    const std::uint32_t formatSize = U32(data + 16);
    if (formatSize < kWavMinFormatBytes)
        return Refuse("format chunk of %u bytes, expected %u or more", formatSize,
                      kWavMinFormatBytes);
    const std::uint16_t channels = U16(data + 22);
    const std::uint32_t rate = U32(data + 24);
    const std::uint16_t blockAlign = U16(data + 32);
    const std::uint16_t bits = U16(data + 34);
    if (channels == 0) return Refuse("0 channels, expected 1 or more");
    const int used = channels > 1 ? 2 : 1;
    if (rate < kWavMinRate || rate > kWavMaxRate)
        return Refuse("rate of %u, expected %u to %u", rate, kWavMinRate, kWavMaxRate);
    if (bits != 8 && bits != 16)
        return Refuse("%u bits per sample, expected 8 or 16", unsigned(bits));
    // Two 16-bit channels need 4. A file with six channels is also held to 4, so one with frames
    // of 12 bytes is refused.
    if (blockAlign != used * bits / 8)
        return Refuse("block alignment %u, expected %u", unsigned(blockAlign),
                      unsigned(used * bits / 8));

    // The chunks after the format record: the format's own extra bytes are
    // skipped by its size, then "fact" may come once before "data".
    std::uint64_t pos = 20ull + formatSize;
    for (int chunk = 0; chunk < 2; ++chunk) {
        // pos is 64 bits wide, so adding a 32-bit chunk size cannot wrap it past this check.
        if (pos + 8 > size)
            return Refuse("chunk header at %llu past the end of %llu bytes", ull(pos), ull(size));
        const unsigned char* h = data + pos;
        const std::uint32_t chunkSize = U32(h + 4);
        if (std::memcmp(h, "data", 4) == 0) {
            // Samples may end exactly at the end of the file; bytes after them are ignored.
            if (pos + 8 + chunkSize > size)
                return Refuse("%u bytes of samples, expected at most %llu", chunkSize,
                              ull(size - (pos + 8)));
            if (chunkSize < blockAlign)
                return Refuse("%u bytes of samples, expected one frame of %u", chunkSize,
                              unsigned(blockAlign));
            *out = WavSound{used,     rate, blockAlign, bits, static_cast<std::size_t>(pos + 8),
                            chunkSize};
            return nullptr;
        }
        // The text is cut at four characters because the identifier has no terminator.
        if (chunk > 0 || std::memcmp(h, "fact", 4) != 0)
            return Refuse("chunk \"%.4s\" at %llu, expected \"data\" (or one \"fact\" first)",
                          reinterpret_cast<const char*>(h), ull(pos));
        // Steps over the 8-byte chunk header and the contents: a "fact" of 4 bytes at 36 puts the
        // next header at 48.
        pos += 8ull + chunkSize;
    }
    return Refuse("no data chunk at %llu", ull(pos));
}

}  // namespace __TARNEX__
