// The renderer on a real window and OpenGL context (run under Xvfb).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <tarnex/frame.h>
#include <tarnex/gfx2d.h>

#include <cstring>
#include <memory>
#include <string>

#include "gfx2d/opengliridel.h"
#include "gl/gl.h"
#include "gl/glext.h"
#include "platform/platform.h"
#include "support/platform_compat.h"
#include "support/tempdir.h"

using namespace __TARNEX__;

namespace {

// GoogleTest builds a new fixture for each test, so every test that is not skipped creates the
// window and calls Init on the shared global Iridel again.
class RealContext : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TARNEX_UNATTENDED", "1", 1);
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
        ASSERT_TRUE(plat::CreateWindow("test", 0, 0, 320, 240));
        plat::ShowWindow();
        Iridel.Init(&window, 320, 240, 0, 30);
    }
    char window = 0;
};

TEST_F(RealContext, Make2DViewportSetsTheWholeStateList) {
    Iridel.Make2DViewport(10, 20, 100, 50);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 10);
    // OpenGL measures the viewport from the lower left corner, so an area 50 high and 20 below the
    // top of the 240 high window starts at 170.
    EXPECT_EQ(vp[1], 240 - 50 - 20) << "y counts from the top";
    EXPECT_EQ(vp[2], 100);
    EXPECT_EQ(vp[3], 50);

    GLfloat proj[16];
    glGetFloatv(GL_PROJECTION_MATRIX, proj);
    // OpenGL returns matrices column by column: elements 0 and 5 are the x and y scales, 0.02 and
    // 0.04 here, and 13 is the y shift, -(top + bottom) / (top - bottom) = 50 / 50 = 1.
    EXPECT_FLOAT_EQ(proj[0], 2.0f / 100);  // right - left = width
    EXPECT_FLOAT_EQ(proj[5], 2.0f / 50);   // top 0, bottom -height
    EXPECT_FLOAT_EQ(proj[13], 1.0f);
    GLfloat mv[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    // Indices 0, 5, 10 and 15 are the diagonal, so this expects the identity matrix.
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(mv[i], i % 5 == 0 ? 1.0f : 0.0f);

    struct Cap {
        GLenum cap;
        bool on;
        const char* name;
    } caps[] = {
        {GL_TEXTURE_2D, true, "texture"},
        {GL_DEPTH_TEST, false, "depth"},
        {GL_CULL_FACE, true, "cull"},
        {GL_ALPHA_TEST, true, "alpha test"},
        {GL_DITHER, false, "dither"},
        {GL_FOG, false, "fog"},
        {GL_LINE_SMOOTH, false, "line smooth"},
        {GL_POINT_SMOOTH, false, "point smooth"},
        {GL_POLYGON_SMOOTH, false, "polygon smooth"},
        {GL_STENCIL_TEST, false, "stencil"},
        {GL_POLYGON_OFFSET_POINT, false, "offset"},
        {GL_COLOR_MATERIAL, false, "colour material"},
        {GL_AUTO_NORMAL, false, "auto normal"},
        {GL_NORMALIZE, false, "normalize"},
        {GL_LIGHTING, false, "lighting"},
    };
    for (const Cap& c : caps) EXPECT_EQ(glIsEnabled(c.cap) == GL_TRUE, c.on) << c.name;

    GLint i;
    glGetIntegerv(GL_FRONT_FACE, &i);
    EXPECT_EQ(i, GL_CCW);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &i);
    EXPECT_EQ(i, GL_GREATER);
    glGetIntegerv(GL_SHADE_MODEL, &i);
    EXPECT_EQ(i, GL_FLAT);
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &i);
    EXPECT_EQ(i, GL_FASTEST);
    glGetIntegerv(GL_POLYGON_SMOOTH_HINT, &i);
    EXPECT_EQ(i, GL_FASTEST);
    GLfloat f[4];
    glGetFloatv(GL_CURRENT_COLOR, f);
    EXPECT_EQ(f[0] + f[1] + f[2] + f[3], 4.0f);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, f);
    EXPECT_EQ(f[0] + f[1] + f[2], 0.0f);
    EXPECT_EQ(f[3], 1.0f);
    GLint depth = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    EXPECT_GE(depth, 16);
}

TEST_F(RealContext, ZeroSizeViewportTakesTheWindowAndKeepsTheCorner) {
    // Width and height 0 ask for the window's 320 x 240. The corner does not reduce that size, so
    // the stored area reaches past the right and bottom edges.
    VIEWPORT(100, 50, 0, 0);
    EXPECT_EQ(Iridel.m_vpX, 100);
    EXPECT_EQ(Iridel.m_vpY, 50);
    EXPECT_EQ(Iridel.m_vpW, 320);
    EXPECT_EQ(Iridel.m_vpH, 240);
}

TEST_F(RealContext, MultitextureEntryPointsAreLookedUp) {
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // glGetString gives null when no context is current, and strstr must not be given that.
    ASSERT_NE(ext, nullptr);
    if (!std::strstr(ext, "GL_ARB_multitexture")) GTEST_SKIP() << "no multitexture";
    EXPECT_NE(glActiveTextureArb, nullptr);
    EXPECT_NE(glMultiTexCoord2fArb, nullptr);
    EXPECT_NE(glClientActiveTextureArb, nullptr);
    EXPECT_NE(glGenBuffersArb, nullptr);
    EXPECT_NE(glBindBufferArb, nullptr);
}

TEST_F(RealContext, FlipScreensClearsTheNewBackBuffer) {
    // Paints the back buffer red, then sets black as the clear colour without clearing, so that
    // removing the red is left to the flip.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 1);
    Iridel.FlipScreens();
    // Starts at 9 so that a read that writes nothing cannot pass as black.
    unsigned char px[4] = {9, 9, 9, 9};
    glReadBuffer(GL_BACK);
    glReadPixels(160, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 0);
}

}  // namespace

namespace {

class DisplayModes : public RealContext {
protected:
    void SetUp() override {
        // Made before the base SetUp, so that TMPDIR already points to the private directory when
        // the window and renderer start. Its destruction with the fixture restores TMPDIR.
        tmp = std::make_unique<tarnex_test::PrivateTempDir>();
        RealContext::SetUp();
    }
    std::unique_ptr<tarnex_test::PrivateTempDir> tmp;
};

TEST_F(DisplayModes, UnavailableModeEndsWindowedWithTheLogLine) {
    Iridel.m_width = 1234;  // no display offers 1234 x 567
    Iridel.m_height = 567;
    EXPECT_FALSE(Iridel.DoFullscreen());
    EXPECT_FALSE(Iridel.m_fullscreen);
    // ShowCursor(0) serves as a query in these tests: 0 means visible and -1 hidden.
    EXPECT_EQ(plat::ShowCursor(0), 0) << "the cursor stays visible";
    std::string log = tarnex_test::ReadFile(tmp->ErrorLogPath());
    EXPECT_NE(log.find("No Fullscreen Mode available\r\n"), std::string::npos) << log;
}

TEST_F(DisplayModes, CursorIsVisibleExactlyWhenWindowed) {
    int w = 0, h = 0;
    plat::DesktopSize(&w, &h);
    Iridel.m_width = w;
    Iridel.m_height = h;
    if (!Iridel.DoFullscreen()) GTEST_SKIP() << "the display offers no full-screen mode";
    EXPECT_TRUE(Iridel.m_fullscreen);
    EXPECT_EQ(plat::ShowCursor(0), -1);
    EXPECT_TRUE(Iridel.DoWindowed());
    EXPECT_EQ(plat::ShowCursor(0), 0);
    EXPECT_TRUE(Iridel.DoFullscreen());
    // Counting the hiding twice would give -2 below, and one step back would then leave the cursor
    // hidden.
    EXPECT_TRUE(Iridel.DoFullscreen()) << "a second switch hides the cursor no further";
    EXPECT_EQ(plat::ShowCursor(0), -1);
    // Called while still full screen, so it has to bring the cursor back by itself, without
    // DoWindowed first.
    EXPECT_TRUE(Iridel.HideWindow());
    EXPECT_EQ(plat::ShowCursor(0), 0);
}

}  // namespace
