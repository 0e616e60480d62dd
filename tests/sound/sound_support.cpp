/*
 * Builds small media files as byte vectors, so a test can predict sizes, samples and pixels from
 * the arguments. BuildWav sizes its buffer first and fills fields at fixed offsets, sharing
 * DataChunkOffset with the tests that edit the result. The two video builders append from front to
 * back instead. For the AVI, Open leaves a zero size field and Close fills it in once the chunk's
 * content is there. Put32 with two arguments appends, while the three-argument one writes at an
 * offset.
 */
#include "sound_support.h"

#include <algorithm>
#include <cstdio>

namespace sound_test {

std::size_t DataChunkOffset(const WavSpec& s) {
    // The RIFF header takes 12 bytes, the format chunk's header 8 and its basic fields 16, which
    // makes 36. With formatExtra 14 and a fact chunk the result is 36 + 14 + 12 = 62.
    return 36 + s.formatExtra + (s.fact ? 12 : 0);
}

Bytes BuildWav(const WavSpec& s) {
    // Samples that are not 8-bit are written as two bytes below, so bits must be 8 or 16 for this
    // size to match.
    const std::uint16_t align = static_cast<std::uint16_t>(s.channels * s.bits / 8);
    const std::uint32_t dataSize = s.frames * align;
    const std::size_t data = DataChunkOffset(s);
    Bytes b(data + 8 + dataSize);
    std::copy_n("RIFF", 4, b.begin());
    // The RIFF size leaves out its own tag and size field: the default spec gives 108 bytes and
    // stores 100.
    Put32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
    std::copy_n("WAVEfmt ", 8, b.begin() + 8);
    Put32(b, 16, 16 + s.formatExtra);
    Put16(b, 20, 1);
    Put16(b, 22, s.channels);
    Put32(b, 24, s.rate);
    Put32(b, 28, s.rate * align);
    Put16(b, 32, align);
    Put16(b, 34, s.bits);
    if (s.fact) {
        std::copy_n("fact", 4, b.begin() + 36 + s.formatExtra);
        Put32(b, 40 + s.formatExtra, 4);
        Put32(b, 44 + s.formatExtra, s.frames);
    }
    std::copy_n("data", 4, b.begin() + static_cast<long>(data));
    Put32(b, data + 4, dataSize);
    std::size_t at = data + 8;
    for (std::uint32_t f = 0; f < s.frames; ++f) {
        // Eight frames high, then eight low. 8-bit samples are unsigned around 128, so 160 and 96
        // are 32 above and below silence; 16-bit samples are signed around 0.
        const bool high = (f / 8) % 2 == 0;
        for (int c = 0; c < s.channels; ++c) {
            if (s.bits == 8) {
                b[at++] = high ? 160 : 96;
            } else {
                Put16(b, at, static_cast<std::uint16_t>(high ? 8000 : -8000));
                at += 2;
            }
        }
    }
    return b;
}

Bytes BuildRedOverBlueY4m(int w, int h, int frames) {
    char header[96];
    int n =
        std::snprintf(header, sizeof header, "YUV4MPEG2 W%d H%d F10:1 Ip A1:1 C420jpeg\n", w, h);
    Bytes b(header, header + n);
    // Full-range BT.601: red (76, 85, 255), blue (29, 255, 107).
    for (int f = 0; f < frames; ++f) {
        for (const char* p = "FRAME\n"; *p; ++p) b.push_back(static_cast<unsigned char>(*p));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b.push_back(y < h / 2 ? 76 : 29);
        // The chroma planes have half the rows of the luma plane, so the colour changes at h / 4
        // here: for h = 96, luma row 48 is chroma row 24.
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) b.push_back(y < h / 4 ? 85 : 255);
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) b.push_back(y < h / 4 ? 255 : 107);
    }
    return b;
}

namespace {

void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void PutTag(Bytes& b, const char* tag) {
    b.insert(b.end(), tag, tag + 4);
}
// Writes a chunk's size into the 4 bytes at `at`, counting from at + 4.
void Close(Bytes& b, std::size_t at) {
    const auto n = static_cast<std::uint32_t>(b.size() - at - 4);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(n >> (8 * i));
}
// Returns the position of the size field, which Close needs. A list's type comes after that field
// and so counts towards the size.
std::size_t Open(Bytes& b, const char* tag, const char* list = nullptr) {
    PutTag(b, tag);
    const std::size_t at = b.size();
    Put32(b, 0);
    if (list) PutTag(b, list);
    return at;
}

}  // namespace

Bytes BuildRedOverBlueAvi(int w, int h, int frames) {
    // Rows are padded to a multiple of 4 bytes: w = 5 gives 15, stored as 16. Chunk sizes thus
    // stay even and need no RIFF pad byte.
    const std::uint32_t row = (static_cast<std::uint32_t>(w) * 3 + 3) & ~3u;
    const std::uint32_t frameSize = row * static_cast<std::uint32_t>(h);
    Bytes b;
    const std::size_t riff = Open(b, "RIFF", "AVI ");
    const std::size_t hdrl = Open(b, "LIST", "hdrl");
    const std::size_t avih = Open(b, "avih");
    for (std::uint32_t v :
         {100000u, frameSize * 10, 0u, 0x10u /* has an index */, static_cast<std::uint32_t>(frames),
          0u, 1u, frameSize, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), 0u, 0u,
          0u, 0u})
        Put32(b, v);
    Close(b, avih);
    const std::size_t strl = Open(b, "LIST", "strl");
    const std::size_t strh = Open(b, "strh");
    PutTag(b, "vids");
    PutTag(b, "DIB ");
    for (std::uint32_t v :
         {0u, 0u, 0u, 1u, 10u, 0u, static_cast<std::uint32_t>(frames), frameSize, 0xFFFFFFFFu, 0u})
        Put32(b, v);  // flags, priority + language, initial frames, scale, rate, start, length ...
    Put32(b, 0);      // the frame rectangle: 0, 0,
    Put32(b, static_cast<std::uint32_t>(w) | static_cast<std::uint32_t>(h) << 16);  // w, h
    Close(b, strh);
    const std::size_t strf = Open(b, "strf");
    for (std::uint32_t v : {40u, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                            1u | 24u << 16 /* planes, bits */, 0u, frameSize, 0u, 0u, 0u, 0u})
        Put32(b, v);
    Close(b, strf);
    // Close measures up to the current end of the buffer, so inner chunks close first and before
    // anything that follows them is appended.
    Close(b, strl);
    Close(b, hdrl);
    const std::size_t movi = Open(b, "LIST", "movi");
    std::vector<std::uint32_t> offsets;
    for (int f = 0; f < frames; ++f) {
        // Index offsets count from the "movi" type, so the first is 4. At 32 x 32 a frame takes 8
        // + 3072 bytes and the second is 3084.
        offsets.push_back(static_cast<std::uint32_t>(b.size() - (movi + 4)));
        const std::size_t chunk = Open(b, "00db");
        // Bottom row first; blue (BGR 255, 0, 0) below, red (0, 0, 255) above.
        for (int y = 0; y < h; ++y) {
            // Here y counts from the bottom; for h = 5 rows 3 and 4 are red, the same top two as
            // in the Y4M.
            const bool red = y >= h - h / 2;
            for (int x = 0; x < w; ++x) {
                b.push_back(red ? 0 : 255);
                b.push_back(0);
                b.push_back(red ? 255 : 0);
            }
            for (std::uint32_t p = static_cast<std::uint32_t>(w) * 3; p < row; ++p) b.push_back(0);
        }
        Close(b, chunk);
    }
    Close(b, movi);
    const std::size_t idx1 = Open(b, "idx1");
    for (std::uint32_t off : offsets) {
        PutTag(b, "00db");
        Put32(b, 0x10);  // a key frame
        Put32(b, off);
        Put32(b, frameSize);
    }
    Close(b, idx1);
    Close(b, riff);
    return b;
}

}  // namespace sound_test
