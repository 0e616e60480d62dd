// The BMP reader on files built in memory: good pictures, one-field edits
// that must be refused, and every truncated prefix.
#include "gfx2d/bmp.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "gfx2d/opengliridel.h"
#include "gfx2d_support.h"

using namespace __TARNEX__;
using namespace gfx2dtest;

namespace {

// Field positions in a built file (file header 14 bytes, then the info header).
constexpr std::size_t kDataOffsetAt = 10, kWidthAt = 18, kHeightAt = 22, kBitsAt = 28;

// Makes a picture in which position can be read from the colour: the low byte grows with x, the
// next with y, and the third is constant, so swapped channels or flipped rows show up. Pixel (4,
// 2) is 0x7766A1. Columns up to 6 fit their byte (6 * 40 + 1 = 241); wider pictures serve only for
// size checks. At 8 bits the caller must supply a palette and replace pixel, which has to give
// indices there.
BmpSpec Gradient(int bits, int w = 5, int h = 3) {
    BmpSpec s;
    s.width = w;
    s.height = h;
    s.bits = bits;
    s.pixel = [](int x, int y) {
        return std::uint32_t(x * 40 + 1) | std::uint32_t(y * 50 + 2) << 8 | 0x770000u;
    };
    return s;
}

}  // namespace

// Both row orders are compared with the same s.pixel(x, y), so a decoded image must have row 0 at
// the top however the file stores its rows.
TEST(BmpDecode, ReadsEachDepthTheRightWayUp) {
    struct Case {
        const char* name;
        int bits;
        bool topDown;
    } cases[] = {{"24-bit", 24, false},
                 {"32-bit", 32, false},
                 {"24-bit top-down", 24, true},
                 {"32-bit top-down", 32, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpSpec s = Gradient(c.bits);
        s.topDown = c.topDown;
        const auto file = BuildBmp(s);
        BmpImage img;
        std::string why;
        ASSERT_TRUE(DecodeBMP(file.data(), file.size(), img, &why)) << why;
        ASSERT_EQ(img.width, 5);
        ASSERT_EQ(img.height, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(img.At(x, y), s.pixel(x, y)) << x << "," << y;
    }
}

TEST(BmpDecode, RowsArePaddedToFourBytes) {
    // 5 pixels: 16-byte rows at 24 bits, 20 at 32; the last row must be whole.
    for (int bits : {24, 32}) {
        auto file = BuildBmp(Gradient(bits, 5, 2));
        // Five pixels take 15 bytes at 24 bits, padded to 16, and 20 at 32 bits, which needs no
        // padding. The 54 below is the 14-byte file header plus the 40-byte info header.
        const std::size_t stride = bits == 24 ? 16 : 20;
        EXPECT_EQ(file.size(), 54 + 2 * stride);
        BmpImage img;
        EXPECT_TRUE(DecodeBMP(file.data(), file.size(), img));
        // At 24 bits the byte cut off is mere padding, and the file must still be refused.
        EXPECT_FALSE(DecodeBMP(file.data(), file.size() - 1, img));
    }
}

TEST(BmpDecode, EightBitPicturesGoThroughThePalette) {
    BmpSpec s;
    s.width = 3;
    s.height = 2;
    s.bits = 8;
    s.palette = {0x000000, 0x8000FF, 0x00FF00, 0x123456};
    // The top row holds indices 0, 1, 2 and the bottom row 3, 0, 1, so every palette entry is used
    // and swapped rows are noticed.
    s.pixel = [](int x, int y) { return std::uint32_t((x + y * 3) % 4); };
    // The palette follows the information header, also the longer headers of
    // the format's later versions (108 and 124 bytes).
    for (int infoSize : {40, 108, 124})
        for (bool topDown : {false, true}) {
            s.topDown = topDown;
            // The palette moves with the header size: it starts at byte 54, 122 or 138.
            s.infoSize = infoSize;
            const auto file = BuildBmp(s);
            BmpImage img;
            std::string why;
            ASSERT_TRUE(DecodeBMP(file.data(), file.size(), img, &why)) << why;
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    EXPECT_EQ(img.At(x, y), s.palette[(x + y * 3) % 4]) << infoSize;
        }
}

TEST(BmpDecode, RefusesBrokenFields) {
    struct Edit {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> apply;
        // Text that the reason must contain, so a file refused by some other check does not pass
        // the case.
        const char* refusal;
    };
    // INT_MIN has its own case because a negative height means top-down rows, and this one has no
    // positive counterpart in 32 bits.
    const Edit edits[] = {
        {"signature", [](auto& f) { f[1] = 'X'; }, "signature"},
        {"width 0", [](auto& f) { Put32(f, kWidthAt, 0); }, "width 0"},
        {"negative width", [](auto& f) { Put32(f, kWidthAt, std::uint32_t(-4)); }, "width -4"},
        {"height 0", [](auto& f) { Put32(f, kHeightAt, 0); }, "height 0"},
        {"height INT_MIN", [](auto& f) { Put32(f, kHeightAt, std::uint32_t(INT_MIN)); },
         "height -2147483648"},
        {"pixel count overflows",
         [](auto& f) {
             // Each side alone is within the size limit, but 32767 rows of 98304 bytes make
             // 3221127168, beyond a signed 32-bit integer. The size must come out right for the
             // missing pixel data to be noticed.
             Put32(f, kWidthAt, 0x7FFF);
             Put32(f, kHeightAt, 0x7FFF);
         },
         "pixel data"},
        {"size beyond the tables", [](auto& f) { Put32(f, kWidthAt, 0x10000); }, "at most"},
        {"more rows than the file holds", [](auto& f) { Put32(f, kHeightAt, 4); }, "pixel data"},
        {"bit count 16", [](auto& f) { Put16(f, kBitsAt, 16); }, "bit count 16"},
        {"bit count 1", [](auto& f) { Put16(f, kBitsAt, 1); }, "bit count 1"},
        {"data offset below 14", [](auto& f) { Put32(f, kDataOffsetAt, 10); },
         "inside the headers"},
        {"data offset inside the info header", [](auto& f) { Put32(f, kDataOffsetAt, 30); },
         "inside the headers"},
        {"data offset past the end", [](auto& f) { Put32(f, kDataOffsetAt, 100000); },
         "past the end"},
    };
    // Rows are 12 bytes without padding, so the file has 54 + 36 = 90 bytes. Raising the height to
    // 4 asks for 102, and data offsets 10 and 30 both fall before byte 54.
    const auto good = BuildBmp(Gradient(24, 4, 3));
    BmpImage img;
    // The unedited file must decode, or the refusals below would prove nothing about the edits.
    ASSERT_TRUE(DecodeBMP(good.data(), good.size(), img));
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        auto file = good;
        e.apply(file);
        std::string why;
        EXPECT_FALSE(DecodeBMP(file.data(), file.size(), img, &why));
        EXPECT_NE(why.find(e.refusal), std::string::npos) << why;
    }
}

TEST(BmpDecode, RefusesPaletteIndicesBeyondThePalette) {
    BmpSpec s;
    s.width = 2;
    s.height = 2;
    s.bits = 8;
    s.palette = {0x111111, 0x222222};
    // Only the bottom right pixel uses index 2, the first one past a two-entry palette, so every
    // pixel has to be checked.
    s.pixel = [](int x, int y) { return x == 1 && y == 1 ? 2u : 0u; };
    const auto file = BuildBmp(s);
    BmpImage img;
    std::string why;
    EXPECT_FALSE(DecodeBMP(file.data(), file.size(), img, &why));
    EXPECT_NE(why.find("palette index 2"), std::string::npos) << why;
}

TEST(BmpDecode, RefusesEveryTruncatedPrefix) {
    for (int bits : {8, 24, 32}) {
        BmpSpec s = Gradient(bits, 3, 3);
        if (bits == 8) {
            s.palette = {1, 2, 3};
            // Gradient colours are no palette indices; the column number, 0 to 2, fits the three
            // entries.
            s.pixel = [](int x, int) { return std::uint32_t(x); };
        }
        const auto file = BuildBmp(s);
        BmpImage img;
        ASSERT_TRUE(DecodeBMP(file.data(), file.size(), img));
        // Starts with no bytes at all and stops one short of the whole file, which has just been
        // decoded. Three-pixel rows are padded at 8 and 24 bits, so prefixes lacking only padding
        // are covered too.
        for (std::size_t n = 0; n < file.size(); ++n) {
            // A copy of exactly n bytes, so that a read past it is caught by ASan.
            std::vector<std::uint8_t> prefix(file.begin(), file.begin() + n);
            EXPECT_FALSE(DecodeBMP(prefix.data(), prefix.size(), img)) << bits << " bits, " << n;
        }
    }
}

// GetBMPSize reports sizes as positive numbers, even for pictures the decoder refuses, and 0 x 0
// for a file that is no BMP or does not exist.
TEST(BmpSize, ComesFromTheHeadersOfTheFile) {
    OpenGLIridel& r = Iridel;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int w, h;
    };
    BmpSpec topDown = Gradient(24, 7, 2);
    topDown.topDown = true;
    auto deep = BuildBmp(Gradient(24, 3, 2));
    Put16(deep, kBitsAt, 16);  // a size, though MakeBMPTexture refuses the depth
    auto mirrored = BuildBmp(Gradient(24, 6, 2));
    Put32(mirrored, kWidthAt, std::uint32_t(-6));  // a size too, though it cannot be decoded
    const Case cases[] = {
        {"plain", BuildBmp(Gradient(24, 9, 5)), 9, 5},
        {"top-down", BuildBmp(topDown), 7, 2},
        {"16-bit", deep, 3, 2},
        {"negative width", mirrored, 6, 2},
        {"text", {'h', 'e', 'l', 'l', 'o'}, 0, 0},
        {"empty", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting at -1 shows that both results are written even when the answer is 0.
        int w = -1, h = -1;
        r.GetBMPSize(WriteScratch(std::string("size-") + c.name + ".bmp", c.bytes).c_str(), &w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
    int w = -1, h = -1;
    r.GetBMPSize((ScratchDir() + "missing.bmp").c_str(), &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}
