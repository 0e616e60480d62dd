// The scene state on the real OpenGL stack: projection, camera, model
// transform, culling, lights, projection of points.
#include <gtest/gtest.h>
#include <tarnex/gfx2d.h>
#include <tarnex/gfx3d.h>

#include <algorithm>
#include <cmath>

#include "gfx2d/opengliridel.h"
#include "gfx3d/iridel3d.h"
#include "scene_support.h"

using namespace __TARNEX__;
using scenetest::Picture;
using scenetest::Rgb;

namespace {

// Only the window is ensured here. Renderer and OpenGL state carries over from test to test, so
// each test sets up the view, lights and culling it depends on.
class Scene : public ::testing::Test {
protected:
    void SetUp() override {
        if (!scenetest::OpenWindow()) GTEST_SKIP() << "no display";
    }
};

constexpr int kCube = 10;
constexpr int kTexture = 7;

bool Green(Rgb p) {
    return p.g > 200 && p.r < 50 && p.b < 50;
}

TEST_F(Scene, Make3DSetsTheFrustumAndTheCullTangent) {
    Iridel.m_width = 800;  // the aspect comes from the drawing area
    Iridel.m_height = 600;
    X_MAKE3D(0.1, 100, 45);
    float p[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    // Back to the real window size, on which the other tests rely.
    Iridel.m_width = Iridel.m_height = scenetest::kSize;
    // For a frustum, p[0] = near / right and p[5] = near / top.
    EXPECT_NEAR(0.1 / p[5], 0.04142, 1e-5);
    // The half height is 0.1 * tan(22.5 degrees) = 0.04142, and the aspect of 800 / 600 widens it
    // to 0.05523.
    EXPECT_NEAR(0.1 / p[0], 0.05523, 1e-5);
    EXPECT_NEAR(iridel3D.m_cullTangent, 1.19175, 1e-4);
    // 90 / 57.29578 is a right angle in radians, where the true tangent has no finite value;
    // FastTan is expected to stay near 10.6 there.
    EXPECT_NEAR(FastTan(90 / 57.29578f), 10.6, 0.1);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)) << "X_MAKE3D ends with cull mode 0";
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    GLint func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LEQUAL);
}

TEST_F(Scene, TargetProjectsToTheWindowCentre) {
    scenetest::Begin3D(3, 5, 12, 1, 2, -4);
    double sx = -1, sy = -1, sz = -1;
    X_WORLD2SCREEN(1, 2, -4, sx, sy, sz);
    EXPECT_NEAR(sx, scenetest::kSize / 2.0, 1e-3);
    EXPECT_NEAR(sy, scenetest::kSize / 2.0, 1e-3);
    EXPECT_GT(sz, 0);
    EXPECT_LT(sz, 1);
    // Straight up: the view is not degenerate and the target is still centred.
    scenetest::Begin3D(0, 10, 0, 0, 0, 0);
    X_WORLD2SCREEN(0, 0, 0, sx, sy, sz);
    EXPECT_NEAR(sx, scenetest::kSize / 2.0, 1e-3);
    EXPECT_NEAR(sy, scenetest::kSize / 2.0, 1e-3);
}

// A textured cube of half-size 0.2 at (0, 0, 1) in object space lands where
// the model transform puts its centre.
TEST_F(Scene, ModelTransformPlacesATexturedMesh) {
    const float at[3] = {0, 0, 1};
    scenetest::BuildCube(kCube, at, 0.2f);
    scenetest::SolidTexture(kTexture, 0, 255, 0);
    struct Step {
        char what;  // 'm' movement, 's' scaling, 'r' rotation
        double a, b, c, d;
    };
    // The order of the turns counts: (0, 0, 1) turned 90 degrees about y is (1, 0, 0), which a
    // turn about x leaves alone, while x first gives (0, -1, 0). A movement discards the turns
    // before it, so "moved after turning" ends at (0, 2, 1). Turns made after a movement still act
    // about the object's own origin: (0, 0, 1) becomes (1, 0, 0) and then moves to (1, 2, 0).
    struct Case {
        const char* name;
        std::vector<Step> steps;
        double want[3];
    } cases[] = {
        {"as built", {}, {0, 0, 1}},
        {"turned about y, then about x",
         {{'m', 0, 0, 0, 0}, {'r', 90, 0, 1, 0}, {'r', 90, 1, 0, 0}},
         {1, 0, 0}},
        {"turned about x, then about y", {{'r', 90, 1, 0, 0}, {'r', 90, 0, 1, 0}}, {0, -1, 0}},
        {"moved after turning", {{'r', 90, 0, 1, 0}, {'m', 0, 2, 0, 0}}, {0, 2, 1}},
        {"turned then moved", {{'m', 0, 2, 0, 0}, {'r', 90, 0, 1, 0}}, {1, 2, 0}},
        {"scaled first", {{'s', 2, 2, 2, 0}, {'r', 90, 0, 1, 0}}, {2, 0, 0}},
    };
    for (const Case& c : cases) {
        scenetest::Begin3D(0, 0, 10, 0, 0, 0);
        X_SETTEXTURE(kTexture, -1);
        for (const Step& s : c.steps) {
            if (s.what == 'm') X_MOVEMENT(s.a, s.b, s.c);
            if (s.what == 's') X_SCALING(s.a, s.b, s.c);
            if (s.what == 'r') X_ROTATION(s.a, s.b, s.c, s.d);
        }
        X_DRAWOBJ(kCube, 0);
        double wx = 0, wy = 0, wz = 0, gx = 0, gy = 0;
        // The wanted point is already in world space, so the projection must leave out the model
        // transform that is still set from the steps above.
        X_WORLD2SCREEN(c.want[0], c.want[1], c.want[2], wx, wy, wz);
        ASSERT_TRUE(Picture().Centroid(Green, &gx, &gy)) << c.name << ": nothing drawn";
        // At a distance of 10 one unit is about 64 / 4.14 = 15 pixels, so a tolerance of 1 pixel
        // still tells the wanted places apart.
        EXPECT_NEAR(gx, wx, 1.0) << c.name;
        EXPECT_NEAR(gy, wy, 1.0) << c.name;
    }
}

TEST_F(Scene, SeventeenthRotationIsIgnored) {
    // A movement empties the list of rotations, so the count starts from 0 whatever ran before.
    // The 16 turns then fill entries 0 to 15, and the last must keep its angle of 1 instead of
    // taking the 90.
    X_MOVEMENT(0, 0, 0);
    for (int i = 0; i < 16; ++i) X_ROTATION(1, 0, 0, 1);
    X_ROTATION(90, 0, 1, 0);
    EXPECT_EQ(iridel3D.m_rotCount, 16);
    EXPECT_EQ(iridel3D.m_rotations[15][0], 1.0f);
}

// A square in z = 0 wound counter-clockwise as seen from the camera at +z.
TEST_F(Scene, CullModesDrawOrDropTheSquare) {
    X_OBJSTART(11);
    for (double v : {0.0, 1.0, 2.0, 3.0})
        X_OBJADDVERTEX(std::fmod(v, 2.0) - 0.5, std::floor(v / 2) - 0.5, 0, 0, 0, 0xFFFFFF);
    X_OBJEND();
    // Only the sign of the mode is stored: 0.3 becomes 1 and -7 becomes -1. Clockwise faces are
    // the front, so mode 1 drops this counter-clockwise square and mode -1 keeps it.
    struct Case {
        double mode;
        bool drawn;
        int stored;
    } cases[] = {{0, true, 0}, {1, false, 1}, {0.3, false, 1}, {-1, true, -1}, {-7, true, -1}};
    for (const Case& c : cases) {
        scenetest::Begin3D(0, 0, 5, 0, 0, 0);
        X_CULLMODE(c.mode);
        EXPECT_EQ(__current_cullmode, c.stored) << c.mode;
        X_DRAWOBJ(11, 0);
        Rgb centre = Picture().At(scenetest::kSize / 2, scenetest::kSize / 2);
        EXPECT_EQ(centre.r > 200, c.drawn) << "cull mode " << c.mode;
    }
    // The command's mode and the OpenGL switch are separate: the camera changes the switch alone,
    // so the stored mode is there for X_SPRITE to apply again.
    X_CULLMODE(1);
    X_CAMERA(0, 0, 5, 0, 0, 0);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)) << "X_CAMERA switches culling off";
    EXPECT_EQ(__current_cullmode, 1) << "but keeps the command's mode";
    X_SPRITE(4000, 0, 0, 0, 1);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE)) << "X_SPRITE restores the command's mode";
    GLint front = 0;
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(front, GL_CW);
}

TEST_F(Scene, LightsAddressOpenGLLightsAndTheSceneLight) {
    scenetest::Begin3D(0, 0, 5, 0, 0, 0);
    // The low byte of a colour is red, so 0x0000FF gives a diffuse term of (1, 0, 0), here with
    // alpha 0 as well.
    X_SPOT_LT(9, 0x0000FF, 1, 2, 3, 0, 0, -1, 30);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1)) << "9 & 7 is light 1";
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    float diffuse[4], cutoff = 0;
    glGetLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(diffuse[1] + diffuse[2] + diffuse[3], 0.0f);
    glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, &cutoff);
    EXPECT_FLOAT_EQ(cutoff, 30);
    // Number 1 reaches the same light as 9 did. In OpenGL a cutoff of 180 means no cone at all, so
    // wider angles end there.
    X_SPOT_LT(1, 0x0000FF, 1, 2, 3, 0, 0, -1, 360);
    glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, &cutoff);
    EXPECT_FLOAT_EQ(cutoff, 180) << "a point light shines all round";
    X_SPOT_LT(9, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));

    X_AMBIENT_LT(10, 0x00FF00);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT2));
    float ambient[4];
    glGetLightfv(GL_LIGHT2, GL_AMBIENT, ambient);
    EXPECT_FLOAT_EQ(ambient[1], 1.0f);
    // Switched off directly, or light 2 would go on shining in later tests.
    glDisable(GL_LIGHT2);

    // Negative numbers address the renderer's own scene light and no OpenGL light; -2 stores kind
    // 2, and a last argument of 0 turns it off again.
    X_SPOT_LT(-2, 0, 4, 5, 6, 0, 0, 0, 180);
    EXPECT_EQ(iridel3D.m_sceneLightOn, 1);
    EXPECT_EQ(iridel3D.m_sceneLightKind, 2) << "cel shading";
    EXPECT_EQ(iridel3D.m_sceneLight[2], 6.0f);
    X_SPOT_LT(-1, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(iridel3D.m_sceneLightOn, 0);
    X_MAKE3D(1, 100, 45);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(Scene, AxesAreDrawnAtTheirPointInTheirColours) {
    scenetest::Begin3D(0, 0, 60, 0, 0, 0);
    // Applied to the axes, this shift would carry them far out of view and both counts below would
    // be 0.
    X_MOVEMENT(500, 500, 0);  // the axes ignore the model transform
    X_DRAWAXES(0, 0, 0);
    Picture pic;
    const int c = scenetest::kSize / 2;
    EXPECT_EQ(pic.Count([](Rgb p) { return p.r > 200 && p.g < 50 && p.b < 50; }) > 3, true);
    EXPECT_EQ(pic.Count([](Rgb p) { return p.g > 200 && p.r < 50 && p.b < 50; }) > 3, true);
    // The x axis runs to the right of the centre, the y axis upward.
    EXPECT_GT(std::max(pic.At(c + 4, c).r, pic.At(c + 4, c - 1).r), 200);
    // The centre falls on the border between pixels 63 and 64, so the line may be drawn on either
    // side of it; the brighter of the two neighbours is taken.
    EXPECT_GT(std::max(pic.At(c, c + 4).g, pic.At(c - 1, c + 4).g), 200);
    // Nothing to the left of the centre: the axis starts at its point and runs one way only.
    EXPECT_LT(std::max(pic.At(c - 4, c).r, pic.At(c - 4, c - 1).r), 50);
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[2], 1.0f) << "the colour stays blue";
}

}  // namespace

namespace {

TEST(SceneFrame, MipmappingLastsOneFrame) {
    // SHOWSCREEN ends the frame and clears the state, so a program that wants mipmapping has to
    // ask for it in every frame.
    __TARNEX__::X_MIPMAPPING(1);
    EXPECT_NE(__TARNEX__::__mipmapping_state, 0);
    __TARNEX__::SHOWSCREEN();
    EXPECT_EQ(__TARNEX__::__mipmapping_state, 0);
}

}  // namespace
