// Drawing on the real OpenGL stack: rectangles, lines, pixels, alpha modes,
// polygon fans, rotation and zoom, sprite collision.
#include <tarnex/gfx2d.h>
#include <tarnex/gfx3d.h>

#include <functional>
#include <vector>

#include "gfx2d/opengliridel.h"
#include "gl/gl.h"
#include "gl/glext.h"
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
        {0, 0x646464, 0x323232, 0x323232},     // off: replaces
        {1, 0x646464, 0x323232, 0x969696},     // additive
        {2, 0x646464, 0x323232, 0x969696},     // clamped to 1
        {0.5, 0x646464, 0x323232, 0x7D7D7D},   // half of 50 added (truncated to 25)
        {-1, 0xC8C8C8, 0x808080, 0x646464},    // 200 x 128/255
        {-0.5, 0xC8C8C8, 0x808080, 0x323232},  // 200 x 64/255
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
    for (auto p : {std::pair{10, 50}, {50, 50}, {50, 10}, {10, 10}})
        POLYVECTOR(p.first, p.second, 0, 0, 0x404040);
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

namespace {
GLuint BoundOn(GLenum unit) {
    glActiveTextureArb(unit);
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    const bool on = glIsEnabled(GL_TEXTURE_2D);
    glActiveTextureArb(GL_TEXTURE0_ARB);
    return on ? GLuint(name) : 0;  // 0: texturing off on that unit
}
}  // namespace

TEST_F(DrawTest, TextureBindingOnOneAndTwoUnits) {
    ASSERT_NE(glMultiTexCoord2fArb, nullptr) << "the context lacks GL_ARB_multitexture";
    LoadMarkedSprite();
    BmpSpec s;
    s.width = s.height = 4;
    LOADSPRITE(WriteScratch("plain.bmp", BuildBmp(s)).c_str(), 15);
    const GLuint a = Iridel.m_texNames[10][0], b = Iridel.m_texNames[15][0];
    const GLuint bMip = Iridel.m_texNames[15][1];
    // Two slots: unit 0 carries the second, unit 1 the first.
    Iridel.SetTexture3D(10, 15, 0);
    EXPECT_EQ(BoundOn(GL_TEXTURE0_ARB), b);
    EXPECT_EQ(BoundOn(GL_TEXTURE1_ARB), a);
    Iridel.SetTexture3D(15, -1, 5);  // any non-zero variant is the mipmapped one
    EXPECT_EQ(BoundOn(GL_TEXTURE0_ARB), bMip);
    EXPECT_EQ(BoundOn(GL_TEXTURE1_ARB), 0u);
    EXPECT_EQ(Iridel.m_curVariant, 1);
    Iridel.SetTexture3D(-1, 15, 0);
    EXPECT_EQ(BoundOn(GL_TEXTURE0_ARB), 0u);
    EXPECT_EQ(BoundOn(GL_TEXTURE1_ARB), 0u);
    // A primitive puts the texture state back.
    Iridel.SetTexture3D(10, 15, 0);
    FILLRECT(0, 0, 4, 4, 0xFFFFFF);
    EXPECT_EQ(BoundOn(GL_TEXTURE0_ARB), b);
    EXPECT_EQ(BoundOn(GL_TEXTURE1_ARB), a);
    EXPECT_EQ(Iridel.m_curTexture, 10);
    EXPECT_EQ(Iridel.m_curTexture2, 15);
    // Slots beyond the table change nothing.
    Iridel.SetTexture3D(4096, -1, 0);
    EXPECT_EQ(Iridel.m_curTexture, 10);

    // Without multitexturing one unit does it all (unit 1 off, as such a
    // context has none).
    Iridel.SetTexture3D(-1, -1, 0);
    const auto saved = glMultiTexCoord2fArb;
    glMultiTexCoord2fArb = nullptr;
    Iridel.SetTexture3D(-1, -1, 0);
    EXPECT_EQ(BoundOn(GL_TEXTURE0_ARB), 0u);
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    glDisable(GL_COLOR_MATERIAL);
    glClear(GL_COLOR_BUFFER_BIT);
    SPRITE(10, 0, 0);
    glMultiTexCoord2fArb = saved;
    EXPECT_EQ(Pixel(12, 4), 0x0000FFu);
}

// The renderer sends a texture binding only when it changes; everything that
// binds, deletes or switches textures itself must leave the next sprite and
// the next untextured primitive drawing what they should.
TEST_F(DrawTest, DirectTextureWorkLeavesTheNextDrawRight) {
    auto plain = [](const char* name, std::uint32_t colour, int slot) {
        BmpSpec s;
        s.width = s.height = 8;
        s.pixel = [colour](int, int) { return colour; };
        LOADSPRITE(WriteScratch(name, BuildBmp(s)).c_str(), slot);
    };
    struct Case {
        const char* name;
        std::function<void()> between;
        std::uint32_t sprite;  // what slot 20 shows afterwards
    } cases[] = {
        {"another slot loaded", [&] { plain("other.bmp", 0x00FF00, 21); }, 0x0000FF},
        {"the same slot loaded anew", [&] { plain("again.bmp", 0xFF0000, 20); }, 0xFF0000},
        {"a collision mask read", [] { SPRCOLL(21, 0, 0, 21, 0, 0); }, 0x0000FF},
        {"a sprite grabbed", [] { GRABSPRITE(22, 100, 100, 8, 8); }, 0x0000FF},
        {"a surface grabbed and pasted",
         [] {
             USEASBMP();
             Iridel.PasteSurface(0);
             Iridel.FreeSurface(0);
         },
         0x0000FF},
        {"an untextured polygon",
         [] {
             STARTPOLY(-1);
             for (int p : {0, 1, 2}) POLYVECTOR(200 + 8 * (p & 1), 200 + 8 * (p >> 1), 0, 0, 0);
             ENDPOLY();
         },
         0x0000FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plain("red.bmp", 0x0000FF, 20);
        plain("green.bmp", 0x00FF00, 21);
        glClear(GL_COLOR_BUFFER_BIT);
        SPRITE(20, 0, 0);
        FILLRECT(10, 0, 18, 8, 0x808080);
        c.between();
        SPRITE(20, 30, 0);
        FILLRECT(40, 0, 48, 8, 0x808080);
        EXPECT_EQ(Pixel(4, 4), 0x0000FFu) << "before";
        EXPECT_EQ(Pixel(34, 4), c.sprite);
        EXPECT_EQ(Pixel(44, 4), 0x808080u) << "the rectangle is untextured";
        EXPECT_EQ(BoundOn(GL_TEXTURE0_ARB), Iridel.m_texNames[20][0]);
        EXPECT_EQ(BoundOn(GL_TEXTURE1_ARB), 0u);
    }
}

namespace {

// The whole back buffer, bottom row first.
std::vector<std::uint8_t> Frame() {
    std::vector<std::uint8_t> f(std::size_t(kWidth) * kHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, f.data());
    return f;
}

// Slot 30: a w x h picture of unrelated neighbouring colours, every fifth
// texel the transparent colour, so that any filtering shows.
void LoadNoiseSprite(int w, int h) {
    BmpSpec s;
    s.width = w;
    s.height = h;
    s.pixel = [](int x, int y) -> std::uint32_t {
        const std::uint32_t n = std::uint32_t(x * 7919 + y * 104729) * 2654435761u;
        return (x + 3 * y) % 5 == 0 ? kKey : (n >> 8) & 0xFFFFFF;
    };
    LOADSPRITE(WriteScratch("noise.bmp", BuildBmp(s)).c_str(), 30);
}

}  // namespace

// An unscaled sprite samples the nearest texel where that is what the linear
// filter gives: one pixel per texel, pixel centres on texel centres. The
// pixels must be those of the same quad drawn filtered, in every viewport
// and projection, also where the screen edges clip it.
TEST_F(DrawTest, UnscaledSpritesDrawWhatTheFilterDraws) {
    struct Size {
        int w, h;
    } const sizes[] = {{16, 16}, {13, 7}, {64, 32}};
    struct Place {
        int x, y;
    } const places[] = {{0, 0}, {37, 21}, {-5, -3}, {kWidth - 8, kHeight - 5}};
    struct View {
        const char* name;
        std::function<void()> set;
        bool nearest;  // whether the sprite may sample the nearest texel there
    } const views[] = {
        {"whole window", [] {}, true},
        {"viewport", [] { VIEWPORT(10, 20, 200, 100); }, true},
        {"3D projection",
         [] {
             X_MAKE3D(1, 1000, 45);
             X_CAMERA(0, 0, 400, 0, 0, 0);
         },
         false},
    };
    for (const Size& z : sizes) {
        LoadNoiseSprite(z.w, z.h);
        const GLuint name = Iridel.m_texNames[30][0];
        for (const View& v : views)
            for (const Place& p : places) {
                SCOPED_TRACE(testing::Message()
                             << z.w << "x" << z.h << " at " << p.x << "," << p.y << ", " << v.name);
                Iridel.Make2DViewport(0, 0, 0, 0);
                v.set();
                glClear(GL_COLOR_BUFFER_BIT);
                STRETCHSPRITE(30, p.x, p.y, z.w, z.h);
                const auto filtered = Frame();
                ASSERT_EQ(Iridel.m_nearestName[30], 0u);
                glClear(GL_COLOR_BUFFER_BIT);
                SPRITE(30, p.x, p.y);
                EXPECT_EQ(Iridel.m_nearestName[30], v.nearest ? name : 0u);
                EXPECT_TRUE(Frame() == filtered);
            }
    }
    Iridel.Make2DViewport(0, 0, 0, 0);
}

// After an unscaled sprite every other use of its texture filters again.
TEST_F(DrawTest, ScaledUsesAfterAnUnscaledSpriteFilter) {
    struct Case {
        const char* name;
        std::function<void()> draw;
    } const cases[] = {
        {"stretched", [] { STRETCHSPRITE(30, 10, 10, 40, 29); }},
        {"zoomed", [] { ZOOMSPRITE(30, 50, 50, 1.7, 2.3); }},
        {"turned", [] { ROTOSPRITE(30, 50, 50, 30); }},
        {"as the texture of a polygon",
         [] {
             STARTPOLY(30);
             POLYVECTOR(10, 10, 0, 0, 0xFFFFFF);
             POLYVECTOR(10, 90, 0, 1, 0xFFFFFF);
             POLYVECTOR(70, 90, 1, 1, 0xFFFFFF);
             ENDPOLY();
         }},
        {"as the second texture",
         [] {
             Iridel.SetTexture3D(31, 30, 0);
             glBegin(GL_QUADS);
             glTexCoord2f(0, 0);
             glVertex2f(10, -90);
             glTexCoord2f(0.8f, 0);
             glVertex2f(90, -90);
             glTexCoord2f(0.8f, 0.8f);
             glVertex2f(90, -10);
             glTexCoord2f(0, 0.8f);
             glVertex2f(10, -10);
             glEnd();
         }},
        {"by a mesh with the current texture", [] { X_DRAWOBJ(40, 0); }},
    };
    // Slot 40: an 80 x 80 square on the screen's plane, wound counter-clockwise,
    // drawn back in 2D by a 3D renderer whose camera looks at it (its view
    // culling keeps it).
    X_MAKE3D(1, 1000, 45);
    X_CAMERA(50, -50, 400, 50, -50, 0);
    X_MAKE2D();
    X_OBJSTART(40);
    for (int i = 0; i < 4; ++i)
        X_OBJADDVERTEX(10 + 80 * (i & 1), -90 + 80 * (i >> 1), 0, i & 1, i >> 1, 0xFFFFFF);
    X_OBJEND();
    BmpSpec white;
    white.width = white.height = 4;
    white.pixel = [](int, int) -> std::uint32_t { return 0xFFFFFF; };
    LOADSPRITE(WriteScratch("white.bmp", BuildBmp(white)).c_str(), 31);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadNoiseSprite(16, 16);  // filters: never drawn unscaled
        Iridel.SetTexture3D(30, -1, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        c.draw();
        const auto filtered = Frame();
        // The case must show the filter: drawn from the nearest texels it differs.
        Iridel.SetTexture3D(30, -1, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glClear(GL_COLOR_BUFFER_BIT);
        c.draw();
        ASSERT_FALSE(Frame() == filtered) << "the case does not show the filter";
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        Iridel.ForgetTextureState();

        SPRITE(30, 200, 100);
        ASSERT_NE(Iridel.m_nearestName[30], 0u);
        glClear(GL_COLOR_BUFFER_BIT);
        c.draw();
        EXPECT_TRUE(Frame() == filtered);
    }
}

TEST_F(DrawTest, BillboardStandsOnItsPointFacingTheCamera) {
    LoadMarkedSprite();  // 16 x 16: a billboard half as wide and half as high
    Iridel.SetTexture3D(-1, -1, 0);
    Iridel.DrawBillboard(10, 100, -100, 0, 2);  // model-view identity: the screen plane
    // Scale 2: width 2 x 2 x 4 = 16, height 2 x 8 = 16, bottom centre at (100, 100).
    EXPECT_EQ(Pixel(104, 90), 0x0000FFu);
    EXPECT_EQ(Pixel(96, 96), 0x404040u);
    EXPECT_EQ(Pixel(100, 101), 0u);
    EXPECT_EQ(Pixel(109, 90), 0u);
    EXPECT_EQ(Iridel.m_curTexture, -1);  // the texture state is put back
}

TEST_F(DrawTest, ParticlesFillTheRingAndDieAtTheEdges) {
    OPENGL_PARTICLE t{};
    t.count = 3;
    t.life = 1000;
    t.vx = 0;
    t.vy = 0;
    t.dampx = t.dampy = 1;
    t.x = 160;
    t.y = 120;
    Iridel.m_nextParticle = kParticles - 2;
    Iridel.Particles(t, 0x0000FF);
    EXPECT_EQ(Iridel.m_nextParticle, 1);
    EXPECT_FLOAT_EQ(Iridel.m_particles[kParticles - 1].r, 0.5f);
    EXPECT_FLOAT_EQ(Iridel.m_particles[0].g, 0.0f);
    Iridel.m_particles[0].x = -1;  // outside: dies at the next update
    Iridel.DrawParticles();
    EXPECT_EQ(Iridel.m_particles[0].life, 0);
    EXPECT_GT(Iridel.m_particles[kParticles - 1].life, 0);
    EXPECT_NE(Pixel(160, 120) & 0xFF, 0u);  // the arrows are drawn where they live
    for (auto& p : Iridel.m_particles) p.life = 0;
}
