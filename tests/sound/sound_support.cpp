#include "sound_support.h"

#include <algorithm>
#include <cstdio>

namespace sound_test {

std::size_t DataChunkOffset(const WavSpec& s) {
    return 36 + s.formatExtra + (s.fact ? 12 : 0);
}

Bytes BuildWav(const WavSpec& s) {
    const std::uint16_t align = static_cast<std::uint16_t>(s.channels * s.bits / 8);
    const std::uint32_t dataSize = s.frames * align;
    const std::size_t data = DataChunkOffset(s);
    Bytes b(data + 8 + dataSize);
    std::copy_n("RIFF", 4, b.begin());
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
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) b.push_back(y < h / 4 ? 85 : 255);
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) b.push_back(y < h / 4 ? 255 : 107);
    }
    return b;
}

}  // namespace sound_test
