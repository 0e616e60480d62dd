// Pictures into sprite slots and surfaces on the real OpenGL stack: texture
// sizes, the colour key, palettes, orientation, grabs, normal maps, mipmaps,
// the background picture and SAVEBMP.
#include <tarnex/frame.h>
#include <tarnex/gfx2d.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "gfx2d/opengliridel.h"
#include "gl/gl.h"
#include "gl_fixture.h"

using namespace __TARNEX__;
using namespace gfx2dtest;

namespace {

constexpr std::uint32_t kKey = 0x8000FF;

std::string SolidBmp(const std::string& name, int w, int h, std::uint32_t colour, int bits = 24) {
    BmpSpec s;
    s.width = w;
    s.height = h;
    s.bits = bits;
    s.pixel = [colour](int, int) { return colour; };
    return WriteScratch(name, BuildBmp(s));
}

class ImagesTest : public GLTest {};

}  // namespace

TEST_F(ImagesTest, SpriteTextureIsPowerOfTwoAndDrawnAtPictureSize) {
    LOADSPRITE(SolidBmp("s100x60.bmp", 100, 60, 0x00C000).c_str(), 1);
    EXPECT_EQ(Iridel.m_texW[1], 128);
    EXPECT_EQ(Iridel.m_texH[1], 64);
    EXPECT_EQ(Iridel.m_imgW[1], 100);
    EXPECT_EQ(Iridel.m_imgH[1], 60);
    SPRITE(1, 10, 20);
    // The quad samples only the picture (up to 100/128, 60/64), so the edge
    // pixels are the picture's and nothing of the padding shows.
    EXPECT_EQ(Pixel(10, 20), 0x00C000u);
    EXPECT_EQ(Pixel(109, 79), 0x00C000u);
    EXPECT_EQ(Pixel(110, 79), 0u);
    EXPECT_EQ(Pixel(109, 80), 0u);
    EXPECT_EQ(Pixel(9, 19), 0u);
}

TEST_F(ImagesTest, KeyColourIsTransparentAndPicturesKeepTheirOrientation) {
    // Left column keyed, top row red, the rest blue; in every format.
    struct Case {
        const char* name;
        int bits;
        bool topDown;
    } cases[] = {{"24", 24, false},
                 {"32", 32, false},
                 {"8", 8, false},
                 {"8 top-down", 8, true},
                 {"24 top-down", 24, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT);
        BmpSpec s;
        s.width = 8;
        s.height = 8;
        s.bits = c.bits;
        s.topDown = c.topDown;
        s.palette = {kKey, 0x0000FF, 0xFF0000};
        const bool pal = c.bits == 8;
        s.pixel = [pal](int x, int y) -> std::uint32_t {
            const int i = x == 0 ? 0 : y == 0 ? 1 : 2;
            return pal ? i : i == 0 ? kKey : i == 1 ? 0x0000FF : 0xFF0000;
        };
        LOADSPRITE(WriteScratch("key.bmp", BuildBmp(s)).c_str(), 2);
        ASSERT_EQ(Iridel.m_texW[2], 8);
        FILLRECT(0, 0, 40, 40, 0x404040);
        SPRITE(2, 10, 10);
        EXPECT_EQ(Pixel(10, 13), 0x404040u);  // keyed column: the background
        EXPECT_EQ(Pixel(13, 10), 0x0000FFu);  // top row red
        EXPECT_EQ(Pixel(13, 17), 0xFF0000u);  // bottom row blue
    }
}

TEST_F(ImagesTest, BadPicturesLeaveTheSlotFree) {
    LOADSPRITE(SolidBmp("good.bmp", 4, 4, 0xFFFFFF).c_str(), 3);
    ASSERT_EQ(Iridel.m_texW[3], 4);
    auto deep = BuildBmp(BmpSpec{});
    deep[28] = 16;  // bit count 16
    auto cut = BuildBmp(BmpSpec{});
    cut.resize(cut.size() - 3);
    for (const auto& bytes : {deep, cut, std::vector<std::uint8_t>{'B', 'M', 1}}) {
        LOADSPRITE(SolidBmp("good.bmp", 4, 4, 0xFFFFFF).c_str(), 3);
        LOADSPRITE(WriteScratch("bad.bmp", bytes).c_str(), 3);
        EXPECT_EQ(Iridel.m_texW[3], -1);
        EXPECT_EQ(Iridel.m_texNames[3][0], 0u);
        SPRITE(3, 0, 0);
        EXPECT_EQ(Pixel(1, 1), 0u);
    }
    // A missing file leaves the slot as it was.
    LOADSPRITE(SolidBmp("good.bmp", 4, 4, 0xFFFFFF).c_str(), 3);
    LOADSPRITE((ScratchDir() + "nothing.bmp").c_str(), 3);
    EXPECT_EQ(Iridel.m_texW[3], 4);
}

TEST_F(ImagesTest, SlotsOutsideTheTableAreIgnored) {
    const std::string file = SolidBmp("w.bmp", 4, 4, 0xFFFFFF);
    for (double slot : {-1.0, 4096.0, 1e12, -1e12}) {
        LOADSPRITE(file.c_str(), slot);
        LOADBUMPTEXTURE(file.c_str(), slot);
        GRABSPRITE(slot, 0, 0, 8, 8);
        SPRITE(slot, 0, 0);
        STRETCHSPRITE(slot, 0, 0, 9, 9);
        ZOOMSPRITE(slot, 0, 0, 2, 2);
        ROTOSPRITE(slot, 0, 0, 30);
        ROTOZOOMSPRITE(slot, 0, 0, 30, 2);
        EXPECT_EQ(SPRCOLL(slot, 0, 0, slot, 0, 0), 0);
        STARTPOLY(slot);
    }
    EXPECT_EQ(Pixel(1, 1), 0u);
}

TEST_F(ImagesTest, GrabSpriteSizesAndContent) {
    struct Case {
        int w, h, texW, texH;
    } cases[] = {{33, 17, 64, 32}, {1, 1, 32, 32}, {32, 64, 32, 64}, {100, 3, 128, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        glClear(GL_COLOR_BUFFER_BIT);
        FILLRECT(10, 20, 10 + c.w, 20 + c.h, 0x3060C0);
        GRABSPRITE(5, 10, 20, c.w, c.h);
        EXPECT_EQ(Iridel.m_texW[5], c.texW);
        EXPECT_EQ(Iridel.m_texH[5], c.texH);
        EXPECT_EQ(Iridel.m_imgW[5], c.w);
        EXPECT_EQ(Iridel.m_imgH[5], c.h);
        EXPECT_EQ(Iridel.m_texNames[5][1], 0u);
        glClear(GL_COLOR_BUFFER_BIT);
        SPRITE(5, 150, 100);
        EXPECT_EQ(Pixel(150, 100), 0x3060C0u);
        EXPECT_EQ(Pixel(150 + c.w - 1, 100 + c.h - 1), 0x3060C0u);
        EXPECT_EQ(Pixel(150 + c.w, 100), 0u);
    }
}

TEST_F(ImagesTest, GrabbedSpriteIsNotUpsideDown) {
    FILLRECT(0, 0, 16, 8, 0x0000FF);   // top half red
    FILLRECT(0, 8, 16, 16, 0x00FF00);  // bottom half green
    GRABSPRITE(6, 0, 0, 16, 16);
    glClear(GL_COLOR_BUFFER_BIT);
    SPRITE(6, 100, 100);
    EXPECT_EQ(Pixel(104, 102), 0x0000FFu);
    EXPECT_EQ(Pixel(104, 113), 0x00FF00u);
}

TEST_F(ImagesTest, BumpTextureHoldsNormalsOfTheBlueHeight) {
    // A flat height gives the normal (0, 0, 1): 127, 127, 255. A slope rising
    // to the right tilts it left (less red).
    LOADBUMPTEXTURE(SolidBmp("flat.bmp", 8, 8, 0x800000).c_str(), 7);
    SPRITE(7, 0, 0);
    EXPECT_EQ(Pixel(3, 3), 0xFF7F7Fu);
    BmpSpec slope;
    slope.width = slope.height = 8;
    slope.pixel = [](int x, int) { return std::uint32_t(x * 30) << 16; };
    LOADBUMPTEXTURE(WriteScratch("slope.bmp", BuildBmp(slope)).c_str(), 7);
    glClear(GL_COLOR_BUFFER_BIT);
    SPRITE(7, 0, 0);
    const std::uint32_t p = Pixel(3, 3);
    EXPECT_LT(p & 0xFF, 127u);
    EXPECT_EQ((p >> 8) & 0xFF, 127u);
}

TEST_F(ImagesTest, MipmapLevelsUseTheRenderersFilter) {
    // 4 x 4 grey values v(x, y) = 10 x + 40 y (rows in texture order); level 1
    // texel (0, 0) = (4 v(0,0) + 2 v(1,0) + 2 v(1,2) + v(0,2)) / 9, texel (1, 1)
    // (last column and row) = v(2, 2), texel (1, 0) = (2 v(2,0) + v(2,2)) / 3.
    BmpSpec s;
    s.width = s.height = 4;
    s.pixel = [](int x, int y) {
        const std::uint32_t v = 10 * x + 40 * (3 - y);  // texture row 0 is the bottom
        return v | v << 8 | v << 16;
    };
    LOADSPRITE(WriteScratch("mip.bmp", BuildBmp(s)).c_str(), 8);
    ASSERT_NE(Iridel.m_texNames[8][1], 0u);
    glBindTexture(GL_TEXTURE_2D, Iridel.m_texNames[8][1]);
    std::uint8_t level1[2 * 2 * 4];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 1, GL_RGBA, GL_UNSIGNED_BYTE, level1);
    auto v = [](int x, int y) { return 10 * x + 40 * y; };
    EXPECT_EQ(level1[0], (4 * v(0, 0) + 2 * v(1, 0) + 2 * v(1, 2) + v(0, 2)) / 9);
    EXPECT_EQ(level1[4], (2 * v(2, 0) + v(2, 2)) / 3);
    EXPECT_EQ(level1[12], v(2, 2));
    std::uint8_t level2[4];
    glGetTexImage(GL_TEXTURE_2D, 2, GL_RGBA, GL_UNSIGNED_BYTE, level2);
    EXPECT_EQ(level2[0], level1[0]);  // 1 x 1: the first texel of level 1
    EXPECT_EQ(level2[3], 255);
}

TEST_F(ImagesTest, LoadBmpTilesTheBackgroundAndPastesIt) {
    BmpSpec s;
    s.width = 100;
    s.height = 70;
    s.pixel = [](int x, int y) -> std::uint32_t { return x < 2 && y < 2 ? kKey : 0x20A020; };
    LOADBMP(WriteScratch("bg.bmp", BuildBmp(s)).c_str());
    EXPECT_EQ(Iridel.m_surfaces[0].cols, 2);
    EXPECT_EQ(Iridel.m_surfaces[0].rows, 2);
    EXPECT_EQ(Pixel(99, 69), 0x20A020u);
    EXPECT_EQ(Pixel(70, 5), 0x20A020u);  // second column of tiles
    EXPECT_EQ(Pixel(0, 0), 0u);          // keyed: drawn black, the alpha test is off
    EXPECT_EQ(Pixel(100, 10), 0u);       // the tile's padding
    // The background is drawn at the start of every frame until BLACKSCREEN.
    SHOWSCREEN();
    EXPECT_EQ(Pixel(50, 50), 0x20A020u);
    BLACKSCREEN();
    EXPECT_EQ(Pixel(50, 50), 0u);
    SHOWSCREEN();
    EXPECT_EQ(Pixel(50, 50), 0u);
}

TEST_F(ImagesTest, UseAsBmpKeepsTheFrameAsBackground) {
    FILLRECT(0, 0, kWidth, kHeight, 0x102030);
    FILLRECT(300, 200, 310, 240, 0xFFFFFF);
    USEASBMP();
    // 320 x 240 in tiles of at most 256: bands of 128, 64, 32, 16; two columns.
    EXPECT_EQ(Iridel.m_surfaces[0].rows, 4);
    EXPECT_EQ(Iridel.m_surfaces[0].cols, 2);
    SHOWSCREEN();
    EXPECT_EQ(Pixel(5, 5), 0x102030u);
    EXPECT_EQ(Pixel(305, 239), 0xFFFFFFu);
    EXPECT_EQ(Pixel(295, 239), 0x102030u);
    BLACKSCREEN();
    SHOWSCREEN();
    EXPECT_EQ(Pixel(5, 5), 0u);
}

TEST_F(ImagesTest, SaveBmpWritesTheFrameBeingDrawn) {
    TARNEX_SKIP_ON_WINDOWS("the independent reader, netpbm's bmptopnm, is a Linux program");
    FILLRECT(0, 0, 10, 10, 0x0000FF);                               // red, top left
    FILLRECT(kWidth - 10, kHeight - 5, kWidth, kHeight, 0xFF0000);  // blue, bottom right
    SETPIXEL(100, 50, 0x00FF00);
    const std::string bmpPath = ScratchDir() + "frame.bmp";
    SAVEBMP(bmpPath.c_str());
    // Read back by an independent reader: netpbm's bmptopnm gives a binary PPM.
    const std::string ppm = ScratchDir() + "frame.ppm";
    const std::string cmd = "bmptopnm '" + bmpPath + "' > '" + ppm + "' 2>/dev/null";
    if (std::system("command -v bmptopnm >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "bmptopnm (netpbm) is not installed";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    ASSERT_EQ(magic, "P6");
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    std::vector<unsigned char> rgb(std::size_t(w) * h * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    auto at = [&](int x, int y) {
        const unsigned char* p = &rgb[(std::size_t(y) * w + x) * 3];
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
    };
    EXPECT_EQ(at(0, 0), 0x0000FFu);
    EXPECT_EQ(at(9, 9), 0x0000FFu);
    EXPECT_EQ(at(10, 10), 0u);
    EXPECT_EQ(at(kWidth - 1, kHeight - 1), 0xFF0000u);
    EXPECT_EQ(at(100, 50), 0x00FF00u);
    // An uncreatable path is no error.
    SAVEBMP((ScratchDir() + "no/such/dir/x.bmp").c_str());
}

TEST_F(ImagesTest, BlendScreenFadesToThePictureThatBecomesTheBackground) {
    FILLRECT(0, 0, kWidth, kHeight, 0x0000FF);
    const std::string file = SolidBmp("fade.bmp", kWidth, kHeight, 0x00FF00);
    const std::uint64_t frames = plat::FrameCount();
    BLENDSCREEN(file.c_str());
    EXPECT_EQ(plat::FrameCount() - frames, 52u);  // 51 steps of 0.02, then the picture
    EXPECT_EQ(Iridel.m_surfaces[1].cols, 0);
    EXPECT_EQ(Iridel.m_surfaces[0].cols, 5);
    EXPECT_EQ(Pixel(50, 50), 0x00FF00u);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    BLACKSCREEN();
}
