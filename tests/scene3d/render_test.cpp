// The mesh renderer on the real OpenGL stack: frame choice and blending,
// view-cone rejection, cel shading with its outline, DOT3 lighting.
#include <gtest/gtest.h>
#include <tarnex/gfx3d.h>

#include <cmath>

#include "gfx2d/opengliridel.h"
#include "gfx3d/iridel3d.h"
#include "gl/glext.h"
#include "scene_support.h"

using namespace __TARNEX__;
using scenetest::Picture;
using scenetest::Rgb;

namespace {

// The scene light lives in the global renderer and outlasts a test, so it goes off before each
// test, against what an earlier one left, and again afterwards for those that follow.
class Render : public ::testing::Test {
protected:
    void SetUp() override {
        if (!scenetest::OpenWindow()) GTEST_SKIP() << "no display";
        X_SPOT_LT(-1, 0, 0, 0, 0, 0, 0, 0, 0);  // scene light off
    }
    void TearDown() override { X_SPOT_LT(-1, 0, 0, 0, 0, 0, 0, 0, 0); }
};

constexpr int kSliding = 20;  // frames 0..10, frame k at x = k - 5
constexpr int kCube = 21;
constexpr int kSquare = 22;

bool White(Rgb p) {
    return p.r > 200 && p.g > 200 && p.b > 200;
}

TEST_F(Render, DrawsTheFramesAndWeightsOfTheAnimation) {
    scenetest::BuildSlidingSquare(kSliding, 11, 5);
    // With phase 1 the frame is from + (to - from) * time: 0 + 10 * 0.55 = 5.5 shows frames 5 and
    // 6 in equal parts, and a time above 1 keeps only its fraction. With phase 0 time is the
    // weight of from: 0.25 * 3 + 0.75 * 4 = 3.75. Weight 0 is the exception and shows from alone,
    // not to.
    struct Case {
        const char* name;
        bool anim;
        double from, to, time, phase;
        double x;  // expected centre in frame units (frame k at k), NAN: nothing
    } cases[] = {
        {"phase 0..10 at 0.5: key frame 5", true, 0, 10, 0.5, 1, 5},
        {"phase 0..10 at 0.55: 5 and 6 halved", true, 0, 10, 0.55, 1, 5.5},
        {"phase time 1 is not wrapped", true, 0, 10, 1, 1, 10},
        {"phase time 1.25 as 0.25", true, 0, 10, 1.25, 1, 2.5},
        {"phase backwards 10..0 at 0.25", true, 10, 0, 0.25, 1, 7.5},
        {"weight 0.25 of frame 3", true, 3, 4, 0.25, 0, 3.75},
        {"weight 0: frame 3 exactly", true, 3, 4, 0, 0, 3},
        {"beyond the last frame: the last", true, 20, 30, 0, 0, 10},
        {"X_DRAWOBJ of frame 7", false, 7, 0, 0, 0, 7},
        {"X_DRAWOBJ of a negative frame: frame 0", false, -3, 0, 0, 0, 0},
        {"X_DRAWOBJ beyond the last frame: nothing", false, 11, 0, 0, 0, NAN},
        {"slot beyond the last: nothing", false, 7, 0, 0, 0, NAN},
    };
    for (const Case& c : cases) {
        scenetest::Begin3D(0, 0, 20, 0, 0, 0);
        // The first letter of the name picks the slot: only the last case starts with 's' and
        // draws from 4096, beyond the slots. A new case must not start with 's' by accident.
        const double slot = c.name[0] == 's' ? 4096 : kSliding;
        if (c.anim)
            X_DRAWANIM(slot, c.from, c.to, c.time, c.phase);
        else
            X_DRAWOBJ(slot, c.from);
        double gx = 0, gy = 0;
        const bool drawn = Picture().Centroid(White, &gx, &gy);
        if (std::isnan(c.x)) {
            EXPECT_FALSE(drawn) << c.name;
            continue;
        }
        ASSERT_TRUE(drawn) << c.name;
        double wx = 0, wy = 0, wz = 0;
        // Frame k was built at x = k - 5, so frame 5.5 is expected at world x = 0.5.
        X_WORLD2SCREEN(c.x - 5, 0, 0, wx, wy, wz);
        EXPECT_NEAR(gx, wx, 0.75) << c.name;
        EXPECT_NEAR(gy, wy, 0.75) << c.name;
    }
}

TEST_F(Render, FramesOfDifferentLengthBlendOverTheCommonLength) {
    scenetest::BuildSlidingSquare(kSliding, 2, 0);
    MeshObjectX& m = iridel3D.m_meshes[kSliding];
    // Emptied after the build, so frame 0 still has its triangles. Blending has to stop at the
    // shorter of the two lists, here at length 0, or it would read past the end of frame 1.
    m.m_frames[1].m_triangles.Clear(false);  // frame 1 lost its triangles
    scenetest::Begin3D(0, 0, 20, 0, 0, 0);
    X_DRAWANIM(kSliding, 0, 1, 0.5, 0);
    EXPECT_EQ(Picture().Count(White), 0) << "no common triangle, nothing drawn";
}

TEST_F(Render, ViewConeRejectsOnlyWhatLiesFarToTheSide) {
    scenetest::BuildSlidingSquare(kSquare, 1, 0);
    // The eye is at z = 20 and the far plane 100 away, so (0, 0, -500) shows no pixel and still
    // counts as drawn: rejection goes by the offset to the side, not by depth. This is why the
    // buffer is checked and not the picture. (200, 0, 0) is 200 to the side at a depth of 20.
    struct Case {
        const char* name;
        double at[3];
        bool drawn;  // the static buffer is made by the first draw that is not rejected
    } cases[] = {
        {"straight ahead, far", {0, 0, -500}, true},
        {"straight behind the eye", {0, 0, 40}, true},
        {"inside the cone", {5, 0, 0}, true},
        {"far to the side", {200, 0, 0}, false},
        {"far to the side, behind", {0, 300, 50}, false},
    };
    for (const Case& c : cases) {
        // Built anew for each case, because the buffer must be 0 before the draw; one left by an
        // accepted case would make the rejected ones look drawn.
        scenetest::BuildSlidingSquare(kSquare, 1, 0);
        scenetest::Begin3D(0, 0, 20, 0, 0, 0);
        X_MOVEMENT(c.at[0], c.at[1], c.at[2]);
        X_DRAWOBJ(kSquare, 0);
        EXPECT_EQ(iridel3D.m_meshes[kSquare].m_staticBuffer != 0, c.drawn) << c.name;
    }
}

TEST_F(Render, EmptySlotDrawsNothingAndTouchesNoState) {
    iridel3D.m_meshes[23].Clear(true);
    scenetest::Begin3D(0, 0, 20, 0, 0, 0);
    glColor3f(0.25f, 0.5f, 0.75f);
    X_DRAWOBJ(23, 0);
    X_DRAWANIM(23, 0, 3, 0.5, 1);
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 0.25f);
    EXPECT_EQ(Picture().Count(White), 0);
}

TEST_F(Render, CelShadingDrawsBandsAndAnOutlineOnlyWithACullMode) {
    if (!glMultiTexCoord2fArb) GTEST_SKIP() << "no multitexture";
    // A large square facing the light close above it: the diffuse term falls
    // from the centre outward through the ramp's bands.
    // Lighting is per vertex, so the square is a grid of 10 x 10 cells.
    X_OBJSTART(kSquare);
    // Row j is a strip of 22 vertices zigzagging between y = j - 5 and y = j - 4, which makes 20
    // triangles. The new group keeps the end of one row from being joined to the start of the
    // next.
    for (int j = 0; j < 10; ++j) {
        if (j) X_OBJNEWGROUP();
        for (int i = 0; i <= 10; ++i)
            for (int k = 0; k < 2; ++k) X_OBJADDVERTEX(i - 5, j + k - 5, 0, 0, 0, 0xFFFFFF);
    }
    X_OBJEND();
    ASSERT_GT(iridel3D.m_meshes[kSquare].m_frames[0].m_triangles[0].normal[2], 0.99f);
    // From 12 away the view reaches 12 * 0.414 = 4.97 to each side, so the square fills the
    // window. A grey background of about 128 matches neither of the two bands counted below.
    scenetest::Begin3D(0, 0, 12, 0, 0, 0, 45, 0.5f);
    X_SPOT_LT(-2, 0, 0, 0, 1.5, 0, 0, 0, 180);
    X_DRAWOBJ(kSquare, 0);
    Picture bands;
    const int bright = bands.Count([](Rgb p) { return p.r == 255 && p.g == 255; });
    const int mid = bands.Count([](Rgb p) { return p.r == 160 && p.g == 160; });
    EXPECT_GT(bright, 200) << "the centre, facing the light";
    EXPECT_GT(mid, 200) << "the rim, lit at a slant";
    EXPECT_EQ(bands.At(64, 64).r, 255);
    // Column 8 is about 4.3 units left of the centre, where the cosine to the light is 1.5 /
    // sqrt(1.5 * 1.5 + 4.3 * 4.3) = 0.33, against 1 in the middle.
    EXPECT_EQ(bands.At(8, 64).r, 160);

    // A closed cube: black shell around the silhouette with culling only.
    const float at[3] = {0, 0, 0};
    scenetest::BuildCube(kCube, at, 2, 0x3030FF);
    // The background is grey, so it is not counted as outline. The cube's red is the low byte of
    // its colour, 255; the 160 band leaves it at 160, still above the limit of 150 for red.
    auto Black = [](Rgb p) { return p.r < 10 && p.g < 10 && p.b < 10; };
    for (int mode : {0, 1}) {
        scenetest::Begin3D(4, 5, 10, 0, 0, 0, 80, 0.5f);
        // Has to follow Begin3D, since X_MAKE3D ends with cull mode 0 and X_CAMERA switches
        // culling off.
        X_CULLMODE(mode);
        X_SPOT_LT(-2, 0, 0, 0, 30, 0, 0, 0, 180);
        X_DRAWOBJ(kCube, 0);
        Picture pic;
        const int black = pic.Count(Black);
        const int red = pic.Count([](Rgb p) { return p.r > 150 && p.g < 120; });
        EXPECT_GT(red, 100) << "cull mode " << mode << ": the cube is drawn";
        if (mode == 0)
            EXPECT_EQ(black, 0) << "no outline without culling";
        else
            EXPECT_GT(black, 40) << "an outline with culling";
    }
}

TEST_F(Render, CelShadedDrawLeavesNoRampOnTheNextTexturedDraw) {
    if (!glMultiTexCoord2fArb) GTEST_SKIP() << "no multitexture";
    const float c[3] = {0, 0, 0}, a[3] = {3, 0, 0}, b[3] = {0, 3, 0};
    X_OBJSTART(kSquare);
    scenetest::AddSquare(c, a, b);
    X_OBJEND();
    scenetest::SolidTexture(30, 0, 255, 0);
    // The first round is the reference. The second runs a cel-shaded draw first and must give the
    // same pure green, which a ramp left bound would darken.
    for (bool celFirst : {false, true}) {
        SCOPED_TRACE(celFirst ? "after a cel-shaded draw" : "alone");
        scenetest::Begin3D(0, 0, 12, 0, 0, 0, 45, 0.5f);
        X_SETTEXTURE(30, -1);
        if (celFirst) {
            X_SPOT_LT(-2, 0, 0, 0, 1.5, 0, 0, 0, 180);  // cel shading, no outline (cull 0)
            X_DRAWOBJ(kSquare, 0);
            X_SPOT_LT(-1, 0, 0, 0, 0, 0, 0, 0, 0);
            // Clears the cel-shaded picture, so the pixel read below comes from the second draw
            // alone.
            scenetest::Begin3D(0, 0, 12, 0, 0, 0, 45, 0.5f);
            X_SETTEXTURE(30, -1);
        }
        X_DRAWOBJ(kSquare, 0);
        const Rgb centre = Picture().At(64, 64);
        EXPECT_EQ(centre.r, 0);
        EXPECT_EQ(centre.g, 255);
        EXPECT_EQ(centre.b, 0);
    }
}

TEST_F(Render, Dot3LightsByTheNormalMap) {
    if (!glMultiTexCoord2fArb) GTEST_SKIP() << "no multitexture";
    const float c[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    X_OBJSTART(kSquare);
    scenetest::AddSquare(c, y, x);  // normal +z
    X_OBJEND();
    scenetest::SolidTexture(30, 255, 64, 0);     // the picture
    scenetest::SolidTexture(31, 128, 128, 255);  // a flat normal map: +z
    // The brightness is the dot product of the mapped normal +z and the direction to the light: 1
    // for a light at (0, 0, 50), which leaves the picture's red at 255, and 0 for one at (50, 0,
    // 0).
    struct Case {
        const char* name;
        double light[3];
        int minRed, maxRed;
    } cases[] = {
        {"light straight above", {0, 0, 50}, 240, 255},
        {"light in the plane", {50, 0, 0}, 0, 10},
    };
    for (const Case& k : cases) {
        scenetest::Begin3D(0, 0, 5, 0, 0, 0);
        X_SETTEXTURE(30, 31);
        X_SPOT_LT(-1, 0, k.light[0], k.light[1], k.light[2], 0, 0, 0, 180);
        X_DRAWOBJ(kSquare, 0);
        Rgb centre = Picture().At(64, 64);
        EXPECT_GE(centre.r, k.minRed) << k.name;
        EXPECT_LE(centre.r, k.maxRed) << k.name;
        // The picture's green is 64 / 255, a quarter of its red, so a third is a safe upper bound;
        // the 2 allows for rounding when both are nearly black.
        EXPECT_LE(centre.g, centre.r / 3 + 2) << k.name << ": the texture's colour";
        EXPECT_EQ(centre.b, 0) << k.name;
    }
    // A combine mode left in the environment would change the colours of the next textured draw.
    GLint env = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(env, GL_MODULATE) << "the environment goes back to modulate";
}

}  // namespace
