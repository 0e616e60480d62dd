// Drawing on the real OpenGL stack: rectangles, lines, pixels, alpha modes,
// polygon fans, rotation and zoom, sprite collision.
#include <GL/gl.h>

#include <functional>

#include <tarnex/gfx2d.h>

#include "gfx2d/opengliridel.h"
#include "gl_fixture.h"

using namespace __TARNEX__;
using namespace gfx2dtest;

namespace {

constexpr std::uint32_t kKey = 0x8000FF;
class DrawTest : public GLTest {};

// Slot 10: a 16 x 16 sprite, red in its top-right quadrant, grey elsewhere.
void LoadMarkedSprite() {
    BmpSpec s;
    s.width = s.height = 16;
    s.pixel = [](int x, int y) -> std::uint32_t { return x >= 8 && y < 8 ? 0x0000FF : 0x404040; };
    LOADSPRITE(WriteScratch("marked.bmp", BuildBmp(s)).c_str(), 10);
}

}  // namespace

TEST_F(DrawTest, FillRectTakesItsCornersInAnyOrder) {
    const int corners[][4] = {{0, 0, 10, 10}, {10, 10, 0, 0}, {0, 10, 10, 0}, {10, 0, 0, 10}};
    for (const auto& c : corners) {
        SCOPED_TRACE(testing::Message() << c[0] << "," << c[1] << "," << c[2] << "," << c[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        FILLRECT(c[0], c[1], c[2], c[3], 255);
        EXPECT_EQ(Pixel(0, 0), 0x0000FFu);
        EXPECT_EQ(Pixel(9, 9), 0x0000FFu);
        EXPECT_EQ(Pixel(9, 0), 0x0000FFu);
        EXPECT_EQ(Pixel(10, 9), 0u);
        EXPECT_EQ(Pixel(9, 10), 0u);
    }
}

TEST_F(DrawTest, LinesSetBothEndPixels) {
    DRAWLINE(0, 0, 0, 0, 0xFFFFFF);
    EXPECT_EQ(Pixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(Pixel(1, 0), 0u);
    EXPECT_EQ(Pixel(0, 1), 0u);
    struct Line {
        int x1, y1, x2, y2;
    } lines[] = {{20, 5, 40, 5}, {40, 15, 20, 15}, {50, 20, 50, 40}, {60, 20, 80, 40}};
    for (const Line& l : lines) {
        SCOPED_TRACE(testing::Message() << l.x1 << "," << l.y1 << " " << l.x2 << "," << l.y2);
        DRAWLINE(l.x1, l.y1, l.x2, l.y2, 0x00FF00);
        EXPECT_EQ(Pixel(l.x1, l.y1), 0x00FF00u);
        EXPECT_EQ(Pixel(l.x2, l.y2), 0x00FF00u);
        EXPECT_EQ(Pixel((l.x1 + l.x2) / 2, (l.y1 + l.y2) / 2), 0x00FF00u);
        // One pixel beyond either end stays dark.
        const int dx = (l.x2 > l.x1) - (l.x2 < l.x1), dy = (l.y2 > l.y1) - (l.y2 < l.y1);
        EXPECT_EQ(Pixel(l.x2 + dx, l.y2 + dy), 0u);
        EXPECT_EQ(Pixel(l.x1 - dx, l.y1 - dy), 0u);
    }
    SETPIXEL(200, 100, 0x123456);
    EXPECT_EQ(Pixel(200, 100), 0x123456u);
    EXPECT_EQ(Pixel(201, 100), 0u);
}

TEST_F(DrawTest, AlphaModesAddAndMultiply) {
    struct Case {
        double mode;
        std::uint32_t under, over, expect;
    } cases[] = {
        {0, 0x646464, 0x323232, 0x323232},    // off: replaces
        {1, 0x646464, 0x323232, 0x969696},    // additive
        {2, 0x646464, 0x323232, 0x969696},    // clamped to 1
        {0.5, 0x646464, 0x323232, 0x7D7D7D},  // half of 50 added (truncated to 25)
        {-1, 0xC8C8C8, 0x808080, 0x646464},   // 200 x 128/255
        {-0.5, 0xC8C8C8, 0x808080, 0x323232}, // 200 x 64/255
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ALPHAMODE(0);
        glClear(GL_COLOR_BUFFER_BIT);
        FILLRECT(0, 0, 20, 20, c.under);
        ALPHAMODE(c.mode);
        FILLRECT(0, 0, 20, 20, c.over);
        const std::uint32_t p = Pixel(5, 5);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(int((p >> (8 * k)) & 0xFF), int((c.expect >> (8 * k)) & 0xFF), 1);
    }
    ALPHAMODE(0);
    EXPECT_FLOAT_EQ(Iridel.m_curAlpha, 1.0f);
}

TEST_F(DrawTest, AlphaModeScalesSprites) {
    LoadMarkedSprite();
    FILLRECT(0, 0, 50, 50, 0x101010);
    ALPHAMODE(0.5);
    SPRITE(10, 0, 0);
    EXPECT_NEAR(int(Pixel(2, 12) & 0xFF), 0x10 + 0x20, 1);  // half of 0x40 added
    ALPHAMODE(0);
}

TEST_F(DrawTest, PolygonIsAFanAroundTheFirstPoint) {
    // Four points of a square (counter-clockwise on screen): two triangles
    // (p0, p1, p2) and (p0, p2, p3) cover it; three points cover half.
    STARTPOLY(-1);
    POLYVECTOR(10, 50, 0, 0, 0xFFFFFF);
    POLYVECTOR(50, 50, 0, 0, 0xFFFFFF);
    POLYVECTOR(50, 10, 0, 0, 0xFFFFFF);
    ENDPOLY();
    EXPECT_EQ(Pixel(45, 40), 0xFFFFFFu);
    EXPECT_EQ(Pixel(15, 20), 0u);
    POLYVECTOR(10, 10, 0, 0, 0xFFFFFF);
    ENDPOLY();
    EXPECT_EQ(Pixel(15, 20), 0xFFFFFFu);
    EXPECT_EQ(Pixel(45, 40), 0xFFFFFFu);
    EXPECT_EQ(Pixel(55, 40), 0u);
    // The list is kept: drawn again additively, the colour adds up.
    glClear(GL_COLOR_BUFFER_BIT);
    STARTPOLY(-1);
    for (auto p : {std::pair{10, 50}, {50, 50}, {50, 10}, {10, 10}}) POLYVECTOR(p.first, p.second, 0, 0, 0x404040);
    ALPHAMODE(1);
    ENDPOLY();
    ENDPOLY();
    ALPHAMODE(0);
    EXPECT_EQ(Pixel(30, 30), 0x808080u);
}

TEST_F(DrawTest, TexturedPolygonUsesTextureFractionsFromTheTop) {
    LoadMarkedSprite();  // 16 x 16: the texture is the picture
    STARTPOLY(10);
    POLYVECTOR(0, 32, 0, 1, 0xFFFFFF);
    POLYVECTOR(32, 32, 1, 1, 0xFFFFFF);
    POLYVECTOR(32, 0, 1, 0, 0xFFFFFF);
    POLYVECTOR(0, 0, 0, 0, 0xFFFFFF);
    ENDPOLY();
    EXPECT_EQ(Pixel(28, 4), 0x0000FFu);  // top right of the picture
    EXPECT_EQ(Pixel(4, 28), 0x404040u);
}

TEST_F(DrawTest, RotationIsCounterClockwiseOnScreen) {
    LoadMarkedSprite();
    struct Case {
        const char* name;
        std::function<void()> draw;
        int redX, redY;  // a pixel inside the red quadrant after the turn
    };
    const Case cases[] = {
        {"unturned", [] { ROTOSPRITE(10, 100, 100, 0); }, 112, 104},
        {"90", [] { ROTOSPRITE(10, 100, 100, 90); }, 104, 104},
        {"180", [] { ROTOSPRITE(10, 100, 100, 180); }, 104, 112},
        {"-90 rotozoom is 270", [] { ROTOZOOMSPRITE(10, 100, 100, -90, 1); }, 112, 112},
        {"zoom 0 is unzoomed", [] { ROTOZOOMSPRITE(10, 100, 100, 0, 0); }, 112, 104},
        {"zoom 2 about the centre", [] { ROTOZOOMSPRITE(10, 100, 100, 0, 2); }, 118, 94},
        {"zoom -1 is unmirrored", [] { ZOOMSPRITE(10, 100, 100, -1, 1); }, 112, 104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT);
        c.draw();
        EXPECT_EQ(Pixel(c.redX, c.redY), 0x0000FFu);
        // The quadrant diagonally opposite is grey.
        EXPECT_EQ(Pixel(2 * 108 - c.redX, 2 * 108 - c.redY), 0x404040u);
    }
    glClear(GL_COLOR_BUFFER_BIT);
    ZOOMSPRITE(10, 100, 100, 2, 0.5);  // 32 x 8 about the centre (108, 108)
    EXPECT_EQ(Pixel(93, 105), 0x404040u);
    EXPECT_EQ(Pixel(122, 105), 0x0000FFu);
    EXPECT_EQ(Pixel(108, 103), 0u);
    EXPECT_EQ(Pixel(91, 108), 0u);
}

TEST_F(DrawTest, StretchedSpriteWithNegativeSizeIsCulled) {
    LoadMarkedSprite();
    STRETCHSPRITE(10, 50, 50, -16, 16);
    STRETCHSPRITE(10, 50, 50, 16, -16);
    EXPECT_EQ(Pixel(45, 55), 0u);
    EXPECT_EQ(Pixel(55, 45), 0u);
    STRETCHSPRITE(10, 50, 50, 32, 8);
    EXPECT_EQ(Pixel(79, 50), 0x0000FFu);  // the last column blends with the first (repeat)
    EXPECT_EQ(Pixel(82, 50), 0u);
}

TEST_F(DrawTest, SpriteCollisionTestsOpaquePixels) {
    // Slot 11: 8 x 8 opaque. Slot 12: 8 x 8, its left half keyed.
    BmpSpec a;
    a.width = a.height = 8;
    LOADSPRITE(WriteScratch("opaque.bmp", BuildBmp(a)).c_str(), 11);
    BmpSpec b = a;
    b.pixel = [](int x, int) -> std::uint32_t { return x < 4 ? kKey : 0xFFFFFF; };
    LOADSPRITE(WriteScratch("half.bmp", BuildBmp(b)).c_str(), 12);
    BmpSpec none = a;
    none.pixel = [](int, int) { return kKey; };
    LOADSPRITE(WriteScratch("none.bmp", BuildBmp(none)).c_str(), 13);
    Iridel.FreeSprite(14);
    struct Case {
        const char* name;
        int s1, x1, y1, s2, x2, y2;
        double hit;
    } cases[] = {
        {"itself in place", 11, 0, 0, 11, 0, 0, 1},
        {"apart", 11, 0, 0, 11, 8, 0, 0},
        {"corners touch", 11, 0, 0, 11, 7, 7, 1},
        {"onto the keyed half", 11, 0, 0, 12, 4, 0, 0},
        {"onto the opaque half", 11, 0, 0, 12, 3, 0, 1},
        {"keyed half from the left", 12, 0, 0, 11, -4, 0, 0},
        {"opaque half below", 12, 10, 10, 11, 13, 17, 1},
        {"all keyed, itself", 13, 0, 0, 13, 0, 0, 0},
        {"empty slot", 14, 0, 0, 11, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SPRCOLL(c.s1, c.x1, c.y1, c.s2, c.x2, c.y2), c.hit);
    }
    EXPECT_NE(Iridel.m_alphaMask[12], nullptr);  // made once, kept with the slot
    Iridel.FreeSprite(12);
    EXPECT_EQ(Iridel.m_alphaMask[12], nullptr);
}
