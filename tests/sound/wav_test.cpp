// The WAV parser on a small valid file and its one-field edits, and the pure
// mappings of the sound commands: volume to attenuation, video placement.
#include "sound/wav.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sound/sfxsound.h"
#include "sound/video.h"
#include "sound_support.h"

namespace {

using namespace sound_test;
using __TARNEX__::ParseWav;
using __TARNEX__::WavSound;

// Null means the file was accepted; otherwise the result is the text of the reason, which the
// refusal tests search.
const char* Parse(const Bytes& b, WavSound* out) {
    return ParseWav(b.data(), b.size(), out);
}

// The layouts vary what moves the samples: a longer format chunk and a fact chunk. In the 30-byte
// case the data header is at 62, so the samples start at 70 and take 7 frames of 2 bytes, 14 in
// all.
TEST(Wav, AcceptedLayouts) {
    struct Case {
        const char* name;
        WavSpec layout;
        int channels;
    };
    const Case cases[] = {
        {"mono 8-bit", {1, 11025, 8, 64, 0, false}, 1},
        {"stereo 16-bit", {2, 44100, 16, 10, 0, false}, 2},
        {"format of 18 bytes", {1, 22050, 16, 5, 2, false}, 1},
        {"format of 30 bytes and a fact chunk", {2, 8000, 8, 7, 14, true}, 2},
        {"format of 40 bytes", {1, 22050, 8, 3, 24, false}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = BuildWav(c.layout);
        WavSound w{};
        ASSERT_EQ(Parse(b, &w), nullptr);
        EXPECT_EQ(w.channels, c.channels);
        EXPECT_EQ(w.rate, c.layout.rate);
        EXPECT_EQ(w.bits, c.layout.bits);
        EXPECT_EQ(w.blockAlign, c.channels * c.layout.bits / 8);
        EXPECT_EQ(w.dataOffset, DataChunkOffset(c.layout) + 8);
        EXPECT_EQ(w.dataSize, c.layout.frames * w.blockAlign);
    }
}

TEST(Wav, IdentifiersTagAndByteRateAreNotChecked) {
    Bytes b = BuildWav({});
    // These are the first letters of "RIFF", "WAVE" and "fmt ". The edits pile up in one file,
    // which must still parse.
    for (std::size_t at : {0u, 8u, 12u}) b[at] = 'X';
    Put16(b, 20, 0xFFFE);
    Put32(b, 28, 1);
    WavSound w{};
    EXPECT_EQ(Parse(b, &w), nullptr);
}

TEST(Wav, OneFieldEditsAreRefused) {
    const WavSpec layout{};  // mono 8-bit, 64 frames, data chunk header at 36
    struct Case {
        const char* name;
        std::function<void(Bytes&)> edit;
        const char* refusal;  // part of the reason
    };
    // Offsets are those BuildWav writes. Mono at 12 bits still matches the alignment of 1, since
    // 12 / 8 truncates, so the bit depth itself must be refused. The huge sizes would wrap if
    // added to an offset in 32 bits: 20 + 0xFFFFFFF0 gives 4, which looks like it lies inside the
    // file.
    const Case cases[] = {
        {"format chunk of 15 bytes", [](Bytes& b) { Put32(b, 16, 15); }, "format chunk of 15"},
        {"format chunk past the end", [](Bytes& b) { Put32(b, 16, 0xFFFFFFF0u); }, "past the end"},
        {"no channels", [](Bytes& b) { Put16(b, 22, 0); }, "0 channels"},
        {"rate 99", [](Bytes& b) { Put32(b, 24, 99); }, "rate of 99"},
        {"rate 200001", [](Bytes& b) { Put32(b, 24, 200001); }, "rate of 200001"},
        {"12 bits", [](Bytes& b) { Put16(b, 34, 12); }, "12 bits"},
        {"0 bits", [](Bytes& b) { Put16(b, 34, 0); }, "0 bits"},
        {"block alignment 2 for mono 8-bit", [](Bytes& b) { Put16(b, 32, 2); },
         "block alignment 2, expected 1"},
        {"six channels of one byte",
         [](Bytes& b) {
             // Six one-byte channels do agree with an alignment of 6. The expected reason names 2,
             // so the parser must not derive the alignment from a channel count above two.
             Put16(b, 22, 6);
             Put16(b, 32, 6);
         },
         "block alignment 6, expected 2"},
        {"a LIST chunk before data", [](Bytes& b) { std::copy_n("LIST", 4, b.begin() + 36); },
         "chunk \"LIST\""},
        {"data size one byte too many", [](Bytes& b) { Put32(b, 40, 65); }, "65 bytes of samples"},
        {"data size 4 GiB", [](Bytes& b) { Put32(b, 40, 0xFFFFFFFFu); }, "bytes of samples"},
        {"empty data", [](Bytes& b) { Put32(b, 40, 0); }, "one frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh file for each case keeps one edit from hiding the next.
        Bytes b = BuildWav(layout);
        c.edit(b);
        WavSound w{};
        const char* why = Parse(b, &w);
        // Must stop the test here, as building a std::string from null is undefined.
        ASSERT_NE(why, nullptr);
        EXPECT_NE(std::string(why).find(c.refusal), std::string::npos) << why;
    }
}

TEST(Wav, FactMayComeOnceAndOnlyBeforeData) {
    WavSpec layout;
    layout.fact = true;
    Bytes b = BuildWav(layout);
    // Renames the data chunk, so a second fact chunk of size 64 follows the first and no data
    // chunk is left.
    std::copy_n("fact", 4, b.begin() + static_cast<long>(DataChunkOffset(layout)));
    WavSound w{};
    EXPECT_NE(Parse(b, &w), nullptr);
}

// The full file is 36 + 2 + 12 + 8 + 64 = 122 bytes. Prefixes of 0 to 121 bytes cut through each
// header and the samples; the longest lacks a single sample byte.
TEST(Wav, EveryTruncatedPrefixIsRefused) {
    WavSpec layout;
    layout.fact = true;
    layout.formatExtra = 2;
    Bytes b = BuildWav(layout);
    for (std::size_t n = 0; n < b.size(); ++n) {
        WavSound w{};
        EXPECT_NE(ParseWav(b.data(), n, &w), nullptr) << "prefix of " << n << " bytes";
    }
}

// Attenuation is in hundredths of a decibel, 2000 * log10(volume): 0.5 gives -602.06, cut to -602.
// A volume of 1e-6 would give -12000 and stops at the floor of -10000, which also stands for zero
// and negative volumes, where no logarithm exists.
TEST(SoundCommands, VolumeAsAttenuation) {
    struct Case {
        double volume;
        int attenuation;
    };
    const Case cases[] = {{1, 0},         {0.5, -602}, {0.1, -2000}, {0.001, -6000},
                          {1e-6, -10000}, {0, -10000}, {-3, -10000}};
    for (const Case& c : cases)
        EXPECT_EQ(__TARNEX__::VolumeToAttenuation(c.volume), c.attenuation) << c.volume;
}

// The smaller of the two scales wins. For 7 x 3 these are 640 / 7 = 91.43 and 480 / 3 = 160, so
// the height is 274.28, cut to 274, and the top is (480 - 274) / 2 = 103.
TEST(VideoPlacement, FitsTheWindowKeepingItsShape) {
    struct Case {
        int cw, ch, sw, sh;
        __TARNEX__::VideoRect r;
    };
    const Case cases[] = {
        {640, 480, 320, 240, {0, 0, 640, 480}},    // scaled by 2
        {640, 480, 400, 100, {0, 160, 640, 160}},  // by 1.6, 160 from the top
        {640, 480, 100, 400, {260, 0, 120, 480}},  // by 1.2, centred across
        {640, 480, 1280, 960, {0, 0, 640, 480}},   // shrunk by half
        {640, 480, 7, 3, {0, 103, 640, 274}},      // sizes truncated
    };
    for (const Case& c : cases) {
        __TARNEX__::VideoRect r = __TARNEX__::FitVideo(c.cw, c.ch, c.sw, c.sh);
        EXPECT_EQ(r.x, c.r.x) << c.sw << "x" << c.sh;
        EXPECT_EQ(r.y, c.r.y) << c.sw << "x" << c.sh;
        EXPECT_EQ(r.w, c.r.w) << c.sw << "x" << c.sh;
        EXPECT_EQ(r.h, c.r.h) << c.sw << "x" << c.sh;
    }
}

}  // namespace
