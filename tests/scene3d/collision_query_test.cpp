// Collision queries against placed slots, without a window: the object-space
// transform is computed on the CPU.
#include <gtest/gtest.h>
#include <tarnex/gfx3d.h>

#include "gfx3d/iridel3d.h"
#include "scene_support.h"

using namespace __TARNEX__;

namespace {

constexpr int kPlane = 40;  // square x, y in -1..1 at z = 0
constexpr int kPair = 41;   // squares at z = 2 and z = -1

// The two meshes are built once and shared by all tests of the suite; the tests change only the
// camera and the model transform. Each test starts with a fresh camera, which also drops any
// placement left by the one before.
class Queries : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        const float at0[3] = {0, 0, 0}, at2[3] = {0, 0, 2}, atm1[3] = {0, 0, -1};
        X_OBJSTART(kPlane);
        scenetest::AddSquare(at0, y, x);
        X_OBJEND();
        X_OBJSTART(kPair);
        scenetest::AddSquare(at2, y, x);
        // A new group stays in the same frame: both squares answer for frame 0, and frame 1 of
        // this slot is already out of range.
        X_OBJNEWGROUP();
        scenetest::AddSquare(atm1, y, x);
        X_OBJEND();
    }
    // A camera whose matrix holds no rounding: the round trip through it is exact.
    void SetUp() override { X_CAMERA(0, 0, 10, 0, 0, 0); }
    // An oblique one: the answers must not depend on it beyond rounding.
    static void Oblique() { X_CAMERA(3, 4, 10, 1, 2, 0); }
};

struct Placement {
    double move[3];
    double turn[4];  // angle, axis; angle 0: none
};

const Placement kAsIs = {{0, 0, 0}, {0, 0, 0, 0}};

// The turn acts about the object's own origin and the move is applied after it, although the move
// is called first. Turned 90 degrees about y and moved by 10 in x, the squares at z = 2 and z = -1
// end up at x = 12 and x = 9. An angle of 0 skips the rotation call, so its axis may be all zeros.
void Place(const Placement& p) {
    X_MOVEMENT(p.move[0], p.move[1], p.move[2]);
    if (p.turn[0] != 0) X_ROTATION(p.turn[0], p.turn[1], p.turn[2], p.turn[3]);
}

// The whole line counts, not just the part ahead: the crossing with the smallest absolute distance
// wins, and a negative sign means it lies behind the start. From z = 1.5 looking down, the squares
// are 0.5 behind and 2.5 ahead, so the answer is -0.5. Zero stands for no crossing, and also for
// invalid slots, frames and directions.
TEST_F(Queries, RayGivesTheSignedDistanceOfTheNearestCrossing) {
    struct Case {
        const char* name;
        int slot, frame;
        Placement place;
        double from[3], dir[3];
        double want;
        // Turned off only where the start must lie exactly in the triangle's plane, since rounding
        // through the oblique matrix could shift it off.
        bool oblique = true;
    } cases[] = {
        {"ahead 2, behind 1: the one behind", kPair, 0, kAsIs, {0, 0, 0}, {0, 0, 1}, -1},
        {"direction is normalised", kPair, 0, kAsIs, {0, 0, 0}, {0, 0, 7}, -1},
        {"looking back", kPair, 0, kAsIs, {0, 0, 1.5}, {0, 0, -1}, -0.5},
        {"start on a triangle counts no crossing there",
         kPlane,
         0,
         kAsIs,
         {0, 0, 0},
         {0, 0, 1},
         0,
         false},
        {"zero direction", kPair, 0, kAsIs, {0, 0, 0}, {0, 0, 0}, 0},
        {"parallel line misses", kPlane, 0, kAsIs, {0, 0, 1}, {1, 0, 0}, 0},
        {"line beside the squares", kPair, 0, kAsIs, {3, 0, 0}, {0, 0, 1}, 0},
        {"moved", kPair, 0, {{0, 0, 5}, {0, 0, 0, 0}}, {0, 0, 0}, {0, 0, 1}, 4},
        {"turned about y: z becomes x",
         kPair,
         0,
         {{0, 0, 0}, {90, 0, 1, 0}},
         {0, 0, 0},
         {1, 0, 0},
         -1},
        {"turned and moved", kPair, 0, {{10, 0, 0}, {90, 0, 1, 0}}, {0, 0, 0}, {1, 0, 0}, 9},
        {"frame equal to the frame count", kPair, 1, kAsIs, {0, 0, 0}, {0, 0, 1}, 0},
        {"negative frame", kPair, -1, kAsIs, {0, 0, 0}, {0, 0, 1}, 0},
        {"empty slot", 42, 0, kAsIs, {0, 0, 0}, {0, 0, 1}, 0},
        {"slot beyond the last", 4096, 0, kAsIs, {0, 0, 0}, {0, 0, 1}, 0},
        {"negative slot", -1, 0, kAsIs, {0, 0, 0}, {0, 0, 1}, 0},
    };
    for (const Case& c : cases) {
        if (c.oblique)
            Oblique();
        else
            SetUp();
        // Has to follow the camera call, which would otherwise wipe out the placement.
        Place(c.place);
        double got = X_COLLISIONRAY(c.slot, c.frame, c.from[0], c.from[1], c.from[2], c.dir[0],
                                    c.dir[1], c.dir[2]);
        EXPECT_NEAR(got, c.want, 2e-5) << c.name;
    }
}

TEST_F(Queries, BoxAndSphereAgainstThePlane) {
    struct Case {
        const char* name;
        int frame;
        Placement place;
        double centre[3];
        // Width spans both x and z, height spans y. With width 0 and height 4 the box becomes a
        // line along y, while the sphere shrinks to radius 0 and hits nothing.
        double width, height;  // box; the sphere takes width / 2 as its radius
        int box, sphere;
    } cases[] = {
        {"touching from above: the box counts it, the sphere not",
         0,
         kAsIs,
         {0, 0, 0.5},
         1,
         1,
         1,
         0},
        {"just clear", 0, kAsIs, {0, 0, 0.5001}, 1, 1, 0, 0},
        {"straddling", 0, kAsIs, {0.5, 0.5, 0}, 0.2, 0.2, 1, 1},
        {"flat box in the plane", 0, kAsIs, {0, 0, 0}, 0.5, 0, 1, 1},
        {"line-shaped box across the plane", 0, kAsIs, {0.3, 0, 0}, 0, 4, 1, 0},
        {"beside the edge", 0, kAsIs, {1.6, 0, 0}, 1, 1, 0, 0},
        {"over the edge", 0, kAsIs, {1.45, 0, 0}, 1, 1, 1, 1},
        {"moved away", 0, {{0, 0, 3}, {0, 0, 0, 0}}, {0, 0, 0.5}, 1, 1, 0, 0},
        {"moved onto", 0, {{0, 0, 3}, {0, 0, 0, 0}}, {0, 0, 3.4}, 1, 1, 1, 1},
        {"turned upright about x", 0, {{0, 0, 0}, {90, 1, 0, 0}}, {0, 0.1, 0.5}, 0.4, 0.4, 1, 1},
        {"turned upright, box above it", 0, {{0, 0, 0}, {90, 1, 0, 0}}, {0, 0.6, 0}, 1, 1, 0, 0},
        {"not turned, the same box", 0, kAsIs, {0, 0.6, 0}, 1, 1, 1, 1},
        {"frame out of range", 1, kAsIs, {0, 0, 0}, 1, 1, 0, 0},
        {"negative frame", -1, kAsIs, {0, 0, 0}, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        // The exact camera matters here: the touching case has its lower face at 0.5 - 0.5 = 0 and
        // would be decided by rounding under an oblique one.
        SetUp();
        Place(c.place);
        EXPECT_EQ(X_COLLISIONAABB(kPlane, c.frame, c.centre[0], c.centre[1], c.centre[2], c.width,
                                  c.height),
                  c.box)
            << "box: " << c.name;
        EXPECT_EQ(X_COLLISION(kPlane, c.frame, c.width / 2, c.centre[0], c.centre[1], c.centre[2]),
                  c.sphere)
            << "sphere: " << c.name;
    }
    // The box and sphere are large enough to reach either mesh at the origin, so a 0 can only come
    // from the slot. 1e12 doesn't even fit a 32-bit integer.
    for (double slot : {-1.0, 4096.0, 1e12, 42.0}) {
        EXPECT_EQ(X_COLLISIONAABB(slot, 0, 0, 0, 0, 10, 10), 0) << slot;
        EXPECT_EQ(X_COLLISION(slot, 0, 10, 0, 0, 0), 0) << slot;
    }
}

// A query neither uses up the move nor applies it twice: the squares stand at 7 and 4, so both
// calls give 4, where a lost move would give -1 and a doubled one 9. Setting the camera resets the
// model transform, which brings back -1.
TEST_F(Queries, TheModelTransformStaysForLaterQueriesUntilTheCamera) {
    X_MOVEMENT(0, 0, 5);
    EXPECT_NEAR(X_COLLISIONRAY(kPair, 0, 0, 0, 0, 0, 0, 1), 4, 2e-5);
    EXPECT_NEAR(X_COLLISIONRAY(kPair, 0, 0, 0, 0, 0, 0, 1), 4, 2e-5);
    X_CAMERA(0, 0, 10, 0, 0, 0);
    EXPECT_NEAR(X_COLLISIONRAY(kPair, 0, 0, 0, 0, 0, 0, 1), -1, 2e-5);
}

// Rectangles are given as x, y, width, height, and a negative size extends the other way: x = 10
// with width -10 covers 0 to 10. Shared edges or corners count as overlap, even for rectangles of
// no size.
TEST(BoxColl, RectanglesOverlapIncludingTouchingEdges) {
    struct Case {
        double a[4], b[4];
        double want;
    } cases[] = {
        {{0, 0, 10, 10}, {10, 10, 5, 5}, 1},   // corners touch
        {{0, 0, 10, 10}, {10.5, 0, 5, 5}, 0},  // a gap in x
        {{10, 0, -10, 10}, {5, 5, 1, 1}, 1},   // negative width
        {{0, 0, 10, 10}, {2, -8, 3, 5}, 0},    // below (y - 8 .. -3)
        {{0, 10, 10, -10}, {3, 3, 1, 1}, 1},   // negative height
        {{0, 0, 0, 0}, {0, 0, 0, 0}, 1},       // two points on each other
    };
    for (const Case& c : cases) {
        // Neither possible answer, so a first call that left the result unwritten would fail the
        // check.
        double result = -7;
        BOXCOLL(result, c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1], c.b[2], c.b[3]);
        EXPECT_EQ(result, c.want) << c.a[0] << "," << c.a[1] << " / " << c.b[0] << "," << c.b[1];
        // Overlap is symmetric, so exchanging the rectangles must not change the answer.
        BOXCOLL(result, c.b[0], c.b[1], c.b[2], c.b[3], c.a[0], c.a[1], c.a[2], c.a[3]);
        EXPECT_EQ(result, c.want) << "swapped";
    }
}

}  // namespace
