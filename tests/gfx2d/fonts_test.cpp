// Text on the real OpenGL stack: cells, the number forms of PRINT, font
// numbers, and the fatal paths of the loaders in a child process.
#include <gmock/gmock.h>
#include <tarnex/frame.h>
#include <tarnex/gfx2d.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "gfx2d/bmp.h"
#include "gfx2d/opengliridel.h"
#include "gl/gl.h"
#include "gl_fixture.h"
#include "support/platform_compat.h"
#include "support/tempdir.h"

using namespace __TARNEX__;
using namespace gfx2dtest;

namespace {

// A font whose cell c is filled with a colour of its own (never black):
// red = 2c + 1, green = 255 - c, blue 0x40.
std::uint32_t CellColour(int c) {
    return std::uint32_t(2 * c + 1) | std::uint32_t(255 - c) << 8 | 0x400000u;
}
std::string CellFont(const std::string& name, int width, int height) {
    BmpSpec s;
    s.width = width;
    s.height = height;
    // Cells span width / 16 x height / 8 picture pixels, fractions included.
    s.pixel = [width, height](int x, int y) {
        return CellColour(y * 8 / height * 16 + x * 16 / width);
    };
    return WriteScratch(name, BuildBmp(s));
}

class FontTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        LOADFONT(CellFont("cells.bmp", 128, 64).c_str(), 1);
    }
    // The characters at the centres of the 8 x 8 cells of a line at (x, y).
    static std::string Read(int x, int y, int count) {
        std::string s;
        for (int i = 0; i < count; ++i) {
            const std::uint32_t p = Pixel(x + 8 * i + 4, y + 4);
            int found = -1;
            for (int c = 0; c < 128; ++c)
                if (CellColour(c) == p) found = c;
            s += found < 0 ? '?' : char(found);
        }
        return s;
    }
};

}  // namespace

TEST_F(FontTest, TextIsDrawnInCellsOfTheFont) {
    double w = 0, h = 0;
    GETFONTSIZE(w, h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    PRINT("AB", 10, 20);
    EXPECT_EQ(Read(10, 20, 2), "AB");
    // "AB" covers x 10 to 26, y 20 to 28.
    EXPECT_EQ(Pixel(10, 20), CellColour('A'));
    EXPECT_EQ(Pixel(25, 27), CellColour('B'));
    EXPECT_EQ(Pixel(26, 20), 0u);
    EXPECT_EQ(Pixel(10, 28), 0u);
    EXPECT_EQ(Pixel(9, 20), 0u);
}

TEST_F(FontTest, HighBytesAndControlCodesUseTheirCells) {
    const char text[] = {char(0xC1), '\n', char(0xFF), 0};
    PRINT(text, 0, 0);
    EXPECT_EQ(Pixel(4, 4), CellColour(0x41));
    EXPECT_EQ(Pixel(12, 4), CellColour(10));
    EXPECT_EQ(Pixel(20, 4), CellColour(127));
}

TEST_F(FontTest, NumbersPrintWithTenSignificantDigits) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {{1.0 / 3, "0.3333333333"}, {100, "100"}, {2.5, "2.5"}, {-7, "-7"}, {0, "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        glClear(GL_COLOR_BUFFER_BIT);
        PRINT(c.value, 0, 100);
        const int n = int(std::strlen(c.text));
        EXPECT_EQ(Read(0, 100, n), c.text);
        EXPECT_EQ(Pixel(8 * n + 4, 104), 0u);  // nothing after it
    }
}

TEST_F(FontTest, OddPictureSizesKeepWholeCellsOnScreen) {
    // 130 x 70: cells of 8 x 8 on screen, texture steps of 130/16 x 70/8 pixels.
    LOADFONT(CellFont("odd.bmp", 130, 70).c_str(), 2);
    double w = 0, h = 0;
    GETFONTSIZE(w, h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    PRINT("Zz", 0, 0);
    EXPECT_EQ(Read(0, 0, 2), "Zz");
    EXPECT_EQ(Pixel(16, 4), 0u);
}

TEST_F(FontTest, FontNumbersAreClamped) {
    struct Case {
        double in;
        int font;
    } cases[] = {{20, 15}, {-1, 0}, {3.9, 3}, {1e30, 15}, {-1e30, 0}};
    for (const Case& c : cases) {
        SETFONT(c.in);
        EXPECT_EQ(__nCurFont, c.font) << c.in;
    }
    // A missing file still selects the font number.
    LOADFONT((ScratchDir() + "missing.bmp").c_str(), 7);
    EXPECT_EQ(__nCurFont, 7);
    PRINT("A", 0, 0);  // an empty font slot draws nothing
    EXPECT_EQ(Pixel(4, 4), 0u);
    PRINT("", 0, 0);
}

TEST_F(FontTest, BlackIsTransparentInFonts) {
    FILLRECT(0, 0, 40, 20, 0x808080);
    BmpSpec blank;
    blank.width = 128;
    blank.height = 64;
    blank.pixel = [](int x, int) { return x < 64 ? 0u : 0xFFFFFFu; };
    LOADFONT(WriteScratch("half.bmp", BuildBmp(blank)).c_str(), 1);
    PRINT("A", 0, 0);   // column 1: black, dropped
    PRINT("O", 16, 0);  // column 15: white
    EXPECT_EQ(Pixel(4, 4), 0x808080u);
    EXPECT_EQ(Pixel(20, 4), 0xFFFFFFu);
}

// ---------------------------------------------------------------- fatal paths

namespace {

// The loaders' fatal path (error 3 recorded, then the end of the program)
// runs in a child process with its own temporary directory.
class FatalTest : public GLTest {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        GLTest::SetUp();
        dir = ScratchDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(dir);
        setenv("TMPDIR", dir.c_str(), 1);
    }
    std::string dir;
};

}  // namespace

TEST_F(FatalTest, UnreadablePicturesEndTheProgramWithError3) {
    auto deep = BuildBmp(BmpSpec{});
    deep[28] = 16;
    const std::string notBmp = WriteScratch("text.bmp", {'n', 'o', 't', ' ', 'b', 'm', 'p'});
    const std::string sixteen = WriteScratch("sixteen.bmp", deep);
    struct Case {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"LOADFONT of no BMP", [&] { LOADFONT(notBmp.c_str(), 0); }},
        {"LOADBMP of no BMP", [&] { LOADBMP(notBmp.c_str()); }},
        {"LOADBMP of 16 bits", [&] { LOADBMP(sixteen.c_str()); }},
        {"BLENDSCREEN of no BMP", [&] { BLENDSCREEN(notBmp.c_str()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir + "/ErrorLog.txt");
        EXPECT_EXIT(
            {
                __WY_DEBUG = 1;
                c.run();
                std::exit(42);  // not reached
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_THAT(tarnex_test::ReadFile(dir + "/ErrorLog.txt"),
                    ::testing::HasSubstr("-End On Line\r\n3\r\n"));
    }
}

TEST_F(FatalTest, FontOfAnotherDepthOnlyLeavesTheSlotEmpty) {
    BmpSpec layout;
    layout.width = 48;
    layout.height = 24;
    auto deep = BuildBmp(layout);
    deep[28] = 16;
    LOADFONT(WriteScratch("sixteen.bmp", deep).c_str(), 4);
    EXPECT_EQ(__nCurFont, 4);
    EXPECT_EQ(Iridel.m_texW[kFontSlotBase + 4], -1);
    // The picture's size is kept although no texture was made.
    double w = 0, h = 0;
    GETFONTSIZE(w, h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 3);
}

// ---------------------------------------------------------------- the default font

TEST(DefaultFont, EveryPrintableCharacterHasItsOwnGlyph) {
    const std::string path = std::string(TARNEX_BUILD_DIR) + "/game/smalfont.bmp";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path << " was not built";
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    BmpImage img;
    std::string why;
    ASSERT_TRUE(DecodeBMP(bytes.data(), bytes.size(), img, &why)) << why;
    ASSERT_EQ(img.width % 16, 0);
    ASSERT_EQ(img.height % 8, 0);
    const int cw = img.width / 16, ch = img.height / 8;
    ASSERT_GE(cw, 6);
    ASSERT_GE(ch, 8);
    auto glyph = [&](int c) {
        std::vector<bool> lit;
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x)
                lit.push_back((img.At((c % 16) * cw + x, (c / 16) * ch + y) & 0xFF) > 96);
        return lit;
    };
    std::vector<std::vector<bool>> seen;
    for (int c = 0; c < 128; ++c) {
        const auto g = glyph(c);
        const int count = int(std::count(g.begin(), g.end(), true));
        if (c <= 32 || c == 127) {
            EXPECT_EQ(count, 0) << "code " << c << " should be blank";
            continue;
        }
        EXPECT_GE(count, 2) << "code " << c << " (" << char(c) << ") has no glyph";
        for (const auto& other : seen) EXPECT_NE(g, other) << "code " << c << " repeats a glyph";
        seen.push_back(g);
    }
    // Glyphs are light on black.
    EXPECT_EQ(img.At(0, 0), 0u);
}
