// The geometry tests of the collision queries.
#include "math3d/collision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math3d/matrix.h"

using namespace __TARNEX__;

namespace {

// Checks the collision queries and the matrix helpers against small shapes whose answers can be
// worked out by hand. Two sweeps add many computed lines and points that lie on edges, where
// rounding could tip the answer. P3 wraps three floats so that points can be copied and listed in
// case tables, while the queries take the bare array inside. The tests share no state and can run
// in any order.
struct P3 {
    float v[3];
};

// The box is a centre and three half-axis vectors, so with X, Y and Z around O it spans -1 to 1 on
// each axis. Touching counts as overlap: a triangle at y = 1 overlaps, one at y = 1.001 does not.
TEST(CuboidTriangle, SeparatingAxes) {
    struct Case {
        const char* name;
        P3 centre, a1, a2, a3, A, B, C;
        bool overlap;
    };
    // O serves both as the origin and as a half axis of zero length, which makes the box flat or a
    // line.
    const P3 X{{1, 0, 0}}, Y{{0, 1, 0}}, Z{{0, 0, 1}}, O{{0, 0, 0}};
    // The sloped triangle lies in the plane x + y = 0. The box around (1, 1, 0) has x + y of at
    // least 1, so only the normal tells them apart. For the box edge, the triangle has x + y of at
    // least 3 while the box reaches 2; with corners at 1.5 the ranges meet. The rotated box
    // reaches 1.414 along x and y, past the triangle's 1.2, but its x + y also ends at 1.414,
    // short of 2.4.
    const Case cases[] = {
        {"triangle in the top face plane, one corner on the face",
         O,
         X,
         Y,
         Z,
         {{0.5f, 1, 0.5f}},
         {{3, 1, 0.5f}},
         {{0.5f, 1, 3}},
         true},
        {"triangle just above the top face",
         O,
         X,
         Y,
         Z,
         {{0.5f, 1.001f, 0.5f}},
         {{3, 1.001f, 0.5f}},
         {{0.5f, 1.001f, 3}},
         false},
        {"box beside a sloped triangle, within its extents: the normal separates",
         {{1, 1, 0}},
         {{0.5f, 0, 0}},
         {{0, 0.5f, 0}},
         {{0, 0, 0.5f}},
         {{-2, 2, -2}},
         {{2, -2, -2}},
         {{0, 0, 2}},
         false},
        {"the same box on the sloped triangle",
         O,
         {{0.5f, 0, 0}},
         {{0, 0.5f, 0}},
         {{0, 0, 0.5f}},
         {{-2, 2, -2}},
         {{2, -2, -2}},
         {{0, 0, 2}},
         true},
        {"triangle past a box edge: an edge axis separates",
         O,
         X,
         Y,
         Z,
         {{3, 0, 0}},
         {{0, 3, 0}},
         {{3, 3, 0}},
         false},
        {"triangle across the box edge",
         O,
         X,
         Y,
         Z,
         {{1.5f, 0, 0}},
         {{0, 1.5f, 0}},
         {{3, 3, 0}},
         true},
        {"triangle inside the box",
         O,
         X,
         Y,
         Z,
         {{0.1f, 0, 0}},
         {{0, 0.1f, 0}},
         {{0, 0, 0.1f}},
         true},
        {"far away", {{10, 0, 0}}, X, Y, Z, {{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, false},
        {"flat box (zero height) on the triangle's plane",
         O,
         X,
         O,
         Z,
         {{-5, 0, -5}},
         {{5, 0, -5}},
         {{0, 0, 5}},
         true},
        {"line-shaped box through the triangle",
         O,
         O,
         {{0, 3, 0}},
         O,
         {{-1, 0, -1}},
         {{1, 0, -1}},
         {{0, 0, 1}},
         true},
        {"degenerate triangle (a point) inside", O, X, Y, Z, O, O, O, true},
        {"rotated box: corner region clear of the triangle",
         O,
         {{0.7071f, 0.7071f, 0}},
         {{-0.7071f, 0.7071f, 0}},
         Z,
         {{1.2f, 1.2f, -1}},
         {{3, 1.2f, -1}},
         {{1.2f, 3, 1}},
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            IntersectCuboidAndTriangle(c.centre.v, c.a1.v, c.a2.v, c.a3.v, c.A.v, c.B.v, c.C.v),
            c.overlap)
            << c.name;
}

// The result t places the crossing at p1 + t * (p2 - p1) and is not limited to the stretch between
// the points. Zero stands for no crossing, but a line that starts on the triangle gives zero too,
// so a caller can't tell those two apart.
TEST(TriangleRay, ParameterOfTheCrossingOnTheWholeLine) {
    const float tri[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Three corners on one straight line, a triangle without area or a usable normal.
    const float line[3][3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    struct Case {
        const char* name;
        const float (*t)[3];
        P3 p1, p2;
        float expected;
    };
    // With z going from 2 to 1, the plane z = 0 is reached after two steps, so t is 2. With z
    // going from -1 to -2 it lies one step back, so t is -1.
    const Case cases[] = {
        {"between the points", tri, {{0.25f, 0.25f, 1}}, {{0.25f, 0.25f, -1}}, 0.5f},
        {"beyond the second point", tri, {{0.25f, 0.25f, 2}}, {{0.25f, 0.25f, 1}}, 2.0f},
        {"behind the first point", tri, {{0.25f, 0.25f, -1}}, {{0.25f, 0.25f, -2}}, -1.0f},
        {"outside the triangle", tri, {{0.8f, 0.8f, 1}}, {{0.8f, 0.8f, -1}}, 0.0f},
        {"on an edge", tri, {{0.5f, 0, 1}}, {{0.5f, 0, -1}}, 0.5f},
        {"on the hypotenuse", tri, {{0.5f, 0.5f, 1}}, {{0.5f, 0.5f, -1}}, 0.5f},
        {"degenerate triangle", line, {{0, 0, 5}}, {{0, 0, -5}}, 0.0f},
        {"line in the triangle's plane, through it", tri, {{-1, 0.25f, 0}}, {{2, 0.25f, 0}}, 0.0f},
        {"starting on the triangle", tri, {{0.25f, 0.25f, 0}}, {{0.25f, 0.25f, -1}}, 0.0f},
        {"two equal points", tri, {{0.25f, 0.25f, 1}}, {{0.25f, 0.25f, 1}}, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(IntersectTriangleAndRay(c.t, c.p1.v, c.p2.v), c.expected) << c.name;
}

// A closed surface has no holes along the edges its triangles share: a
// vertical line through any point of a shared edge or diagonal of a bumpy
// height field crosses it, though rounding puts the point a hair outside the
// one triangle or the other.
TEST(TriangleRay, LinesThroughSharedEdgesOfAHeightFieldCrossIt) {
    constexpr int kN = 8;
    // Corners stand 2 apart, and their heights stay between -1.1 and 5.1, well below the lines'
    // starting height of 30.
    auto corner = [](int i, int j) {
        const float h = 2.0f + std::sin(1.7f * i + 0.3f) * std::cos(2.3f * j) * 3.1f;
        return P3{{-51.0f + 2.0f * i, h, -51.0f + 2.0f * j}};
    };
    struct Tri {
        float v[3][3];
    };
    auto tri = [](P3 a, P3 b, P3 c) {
        Tri t;
        for (int k = 0; k < 3; ++k) t.v[0][k] = a.v[k], t.v[1][k] = b.v[k], t.v[2][k] = c.v[k];
        return t;
    };
    std::vector<Tri> field;
    for (int i = 0; i < kN; ++i)
        for (int j = 0; j < kN; ++j) {
            // Both triangles of a cell use the diagonal from a to c, and neighbouring cells
            // compute the same corners from the same indices, so shared edges match exactly.
            const P3 a = corner(i, j), b = corner(i + 1, j), c = corner(i + 1, j + 1),
                     d = corner(i, j + 1);
            field.push_back(tri(a, d, c));
            field.push_back(tri(a, c, b));
        }
    int misses = 0, lines = 0;
    for (int i = 0; i < kN; ++i)
        for (int j = 0; j < kN; ++j)
            for (float f : {0.1f, 0.25f, 0.37f, 0.5f, 0.73f, 0.9f}) {
                const float x0 = -51.0f + 2.0f * i, z0 = -51.0f + 2.0f * j;
                // On the cell's diagonal, its lower edge and its left edge.
                const float points[3][2] = {
                    {x0 + 2 * f, z0 + 2 * f}, {x0 + 2 * f, z0}, {x0, z0 + 2 * f}};
                for (const auto& p : points) {
                    // The points are one unit apart going down, so t equals 30 minus the surface
                    // height, roughly 25 to 31. It can't be zero for a real crossing, which lets
                    // the test below read zero as a miss.
                    const float p1[3] = {p[0], 30, p[1]}, p2[3] = {p[0], 29, p[1]};
                    bool hit = false;
                    for (const Tri& t : field)
                        hit = hit || IntersectTriangleAndRay(t.v, p1, p2) != 0.0f;
                    // The total is 64 cells * 6 fractions * 3 points = 1152 lines, each tried
                    // against up to 128 triangles.
                    ++lines;
                    misses += hit ? 0 : 1;
                }
            }
    EXPECT_EQ(misses, 0) << "of " << lines << " lines";
}

TEST(InsidePolygon, AngleSum) {
    float tri[3][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    struct Case {
        const char* name;
        P3 p;
        long count;
        bool inside;
    };
    // A point exactly on a corner counts as outside, unlike a point along an edge. A count of zero
    // or less gives false whatever the point.
    const Case cases[] = {
        {"inside", {{0.5f, 0.5f, 0}}, 3, true},
        {"outside", {{2, 2, 0}}, 3, false},
        {"exactly at a corner", {{2, 0, 0}}, 3, false},
        {"at the first corner", {{0, 0, 0}}, 3, false},
        {"no corners", {{0.5f, 0.5f, 0}}, 0, false},
        {"negative count", {{0.5f, 0.5f, 0}}, -3, false},
    };
    for (const Case& c : cases) {
        // The copy provides a writable array, which the const table row can't.
        P3 p = c.p;
        EXPECT_EQ(InsidePolygon(p.v, tri, c.count), c.inside) << c.name;
    }
}

// A point on an edge is inside, whatever the rounding of its angles.
TEST(InsidePolygon, PointsOnTheEdgesAreInside) {
    int outside = 0;
    for (int k = 0; k < 1000; ++k) {
        float tri[3][3];
        // Each k gives another triangle in space with coordinates within -10 to 10, so the planes
        // are tilted and the rounding varies.
        for (int c = 0; c < 3; ++c)
            for (int a = 0; a < 3; ++a)
                tri[c][a] = 10.0f * std::sin(1.3f * k + 2.1f * c + 0.7f * a);
        const int e = k % 3;
        // t stays between 0.1 and 0.9, which keeps the point away from the corners, where the
        // expected answer is false.
        const float t = 0.1f + 0.8f * std::fabs(std::sin(0.37f * k));
        float p[3];
        // Steps from corner e towards the next one; the modulo takes edge 2 back to corner 0.
        for (int a = 0; a < 3; ++a) p[a] = tri[e][a] + t * (tri[(e + 1) % 3][a] - tri[e][a]);
        outside += InsidePolygon(p, tri, 3) ? 0 : 1;
    }
    EXPECT_EQ(outside, 0) << "of 1000 points on edges";
}

TEST(EdgeSphere, StrictDistanceToTheNearestEdgePoint) {
    float tri[3][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    struct Case {
        P3 centre;
        float radius;
        bool hit;
    };
    // The centre (3, -1, 0) is the square root of 2, about 1.414, from the corner (2, 0, 0), so
    // radius 1.5 hits and 1.4 does not. The centre (1, 1, 3) is 3 above the slanted edge, beyond
    // its radius of 2.
    const Case cases[] = {
        {{{1, -1, 0}}, 1.0f, false},  // projects onto the middle of an edge, exactly radius away
        {{{1, -1, 0}}, 1.0001f, true},
        {{{3, -1, 0}}, 1.5f, true},  // nearest point is the corner (2, 0, 0)
        {{{3, -1, 0}}, 1.4f, false},
        {{{1, 1, 3}}, 2.0f, false},  // above the face, far from every edge
    };
    for (const Case& c : cases) {
        P3 centre = c.centre;
        EXPECT_EQ(EdgeSphereCollision(centre.v, tri, 3, c.radius), c.hit)
            << centre.v[0] << "," << centre.v[1] << " r " << c.radius;
    }
    // Projecting onto such an edge would divide by its zero length. The answer must be that of a
    // single point: the distance is 0.5, so 0.6 hits and exactly 0.5 does not.
    float point[2][3] = {{0, 0, 0}, {0, 0, 0}};  // an edge of no length
    float c[3] = {0.5f, 0, 0};
    EXPECT_TRUE(EdgeSphereCollision(c, point, 2, 0.6f));
    EXPECT_FALSE(EdgeSphereCollision(c, point, 2, 0.5f));
}

TEST(SpherePolygon, PlaneThenFaceThenEdges) {
    float tri[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    struct Case {
        const char* name;
        P3 centre;
        float radius;
        bool hit;
    };
    // Being near the plane isn't enough. The centre (0.5, -0.5, 0.3) is 0.3 from the plane but the
    // square root of 0.34, about 0.583, from the nearest edge, so 0.6 hits and 0.5 does not. The
    // centre (5, 5, 0) lies in the plane and still misses. Touching at exactly the radius is no
    // hit.
    const Case cases[] = {
        {"above the face, reaching it", {{0.25f, 0.25f, 0.5f}}, 0.6f, true},
        {"above the face, short of it", {{0.25f, 0.25f, 0.5f}}, 0.4f, false},
        {"below the face", {{0.25f, 0.25f, -0.5f}}, 0.6f, true},
        {"beside an edge, reaching it", {{0.5f, -0.5f, 0.3f}}, 0.6f, true},
        {"beside an edge, short of it", {{0.5f, -0.5f, 0.3f}}, 0.5f, false},
        {"in the plane, far outside", {{5, 5, 0}}, 1.0f, false},
        {"touching the plane exactly", {{0.25f, 0.25f, 0.5f}}, 0.5f, false},
    };
    for (const Case& c : cases) {
        P3 centre = c.centre;
        EXPECT_EQ(SpherePolygonCollision(tri, centre.v, 3, c.radius), c.hit) << c.name;
    }
}

TEST(RigidMatrix, InverseUndoesTheMotionAndTwiceGivesItBack) {
    float m[16];
    // Built from a shift and rotations only, with no scaling, so the matrix is a rigid motion.
    gMatrixIdentity(m);
    gMatrixTranslate(m, 3, -4, 5);
    gMatrixRotate(m, 37, 1, 2, 3);
    gMatrixRotate(m, -110, 0, 1, 0);
    float inv[16], twice[16];
    // gInvertMatrix4x4 works in place, so each stage is copied first to keep m and inv for the
    // checks below.
    std::copy(m, m + 16, inv);
    gInvertMatrix4x4(inv);
    std::copy(inv, inv + 16, twice);
    gInvertMatrix4x4(twice);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(twice[i], m[i], 1e-5f) << i;

    // gTransformVector overwrites its point, so p goes through m and then back through inv to
    // where it began.
    float p[3] = {1.5f, -2, 7};
    gTransformVector(m, p);
    gTransformVector(inv, p);
    EXPECT_NEAR(p[0], 1.5f, 1e-5f);
    EXPECT_NEAR(p[1], -2.0f, 1e-5f);
    EXPECT_NEAR(p[2], 7.0f, 1e-5f);

    float q[3] = {1, 2, 3};
    // Stored column by column, with the shift in elements 12 to 14. The nines fill the bottom row
    // and would spoil the results if they were used. For x the sum is 0*1 - 1*2 + 0*3 + 10 = 8.
    // The numbers are small integers, so exact comparison works.
    const float byHand[16] = {0, 1, 0, 9, -1, 0, 0, 9, 0, 0, 1, 9, 10, 20, 30, 9};
    gTransformVector(byHand, q);  // no perspective divide: row 3 is ignored
    EXPECT_EQ(q[0], -2 + 10.0f);
    EXPECT_EQ(q[1], 1 + 20.0f);
    EXPECT_EQ(q[2], 3 + 30.0f);
    float r[16];
    std::copy(byHand, byHand + 16, r);
    gInvertMatrix4x4(r);
    // The inverse writes a proper bottom row of its own, 0 and 1 here, instead of carrying the
    // nines over.
    EXPECT_EQ(r[3], 0.0f);
    EXPECT_EQ(r[15], 1.0f);
    EXPECT_EQ(r[12], -20.0f);  // -(10*0 + 20*1 + 30*0)
    EXPECT_EQ(r[13], 10.0f);   // -(10*-1 + 20*0 + 30*0)
    EXPECT_EQ(r[14], -30.0f);
}

}  // namespace
