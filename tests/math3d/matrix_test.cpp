// The CPU matrix helper against a double-precision reference and against
// OpenGL's own matrix stack (the same bits as Mesa's).
#include "math3d/matrix.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>

#include "gl/gl.h"
#include "platform/platform.h"
#include "support/platform_compat.h"

using namespace __TARNEX__;

namespace {

// Rotation by angle degrees about the unit axis (x, y, z), column-major, in doubles.
void ReferenceRotation(double angle, double x, double y, double z, double* r) {
    // The axis may have any length except zero, which would divide by zero here; (0, -2, 0)
    // becomes (0, -1, 0).
    double len = std::sqrt(x * x + y * y + z * z);
    x /= len, y /= len, z /= len;
    // For 90 degrees about y, c is 0 and s and k are 1, so the third column, r[8] to r[10], is (1,
    // 0, 0): +z turns to +x.
    double a = angle * M_PI / 180, c = std::cos(a), s = std::sin(a), k = 1 - c;
    const double m[16] = {k * x * x + c,
                          k * x * y + z * s,
                          k * x * z - y * s,
                          0,
                          k * x * y - z * s,
                          k * y * y + c,
                          k * y * z + x * s,
                          0,
                          k * x * z + y * s,
                          k * y * z - x * s,
                          k * z * z + c,
                          0,
                          0,
                          0,
                          0,
                          1};
    std::copy(m, m + 16, r);
}

TEST(MatrixHelper, RotationMatchesTheDefinitionForAnyAxis) {
    // Axes of other than unit length check that the helper normalises too; none is zero, since the
    // reference could not take it.
    const float axes[][3] = {{1, 0, 0},  {0, 1, 0}, {0, 0, 1},     {-1, 0, 0}, {0, -2, 0},
                             {0, 0, -5}, {1, 2, 3}, {-1, 0.5f, 0}, {0, 3, -4}};
    for (const auto& a : axes)
        for (float angle : {0.0f, 30.0f, 90.0f, -135.0f, 400.0f}) {
            float m[16];
            double want[16];
            // gMatrixRotate multiplies into what m already holds, so each case has to start from
            // the identity.
            gMatrixIdentity(m);
            gMatrixRotate(m, angle, a[0], a[1], a[2]);
            ReferenceRotation(angle, a[0], a[1], a[2], want);
            // No element of a rotation exceeds 1 in magnitude, so one absolute tolerance suits all
            // sixteen.
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(m[i], want[i], 2e-6)
                    << angle << " about " << a[0] << "," << a[1] << "," << a[2] << " element " << i;
        }
}

TEST(MatrixHelper, ComposesOnTheRight) {
    // Translate, then rotate 90 about y: a vertex is turned first, then moved.
    float m[16];
    gMatrixIdentity(m);
    gMatrixTranslate(m, 10, 0, 0);
    gMatrixRotate(m, 90, 0, 1, 0);
    // Unequal factors expose a wrong order: scaling last would take (0, 0, 1) to (1, 0, 0), (11,
    // 0, 0) and then (22, 0, 0), not (14, 0, 0).
    gMatrixScale(m, 2, 3, 4);
    // (0, 0, 1) scaled to (0, 0, 4), turned about y to (4, 0, 0), moved to (14, 0, 0).
    float x = m[8] * 1 + m[12], y = m[9] * 1 + m[13], z = m[10] * 1 + m[14];
    EXPECT_NEAR(x, 14, 1e-5);
    EXPECT_NEAR(y, 0, 1e-5);
    EXPECT_NEAR(z, 0, 1e-5);

    float before[16], after[16];
    gMatrixIdentity(before);
    gMatrixTranslate(before, 1, 2, 3);
    std::copy(before, before + 16, after);
    gMatrixRotate(after, 45, 0, 0, 0);  // no axis: nothing changes
    // Exact comparison also catches a division by the zero length, as a NaN equals nothing.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]);
}

TEST(MatrixHelper, SameMatrixAsOpenGL) {
    setenv("TARNEX_UNATTENDED", "1", 1);
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
    // The gl calls below need a current context, so the window comes first.
    ASSERT_TRUE(plat::CreateWindow("t", 0, 0, 64, 64));
    // Kind 't' translates by x, y, z, 'r' rotates a degrees about them, and anything else scales;
    // only 'r' uses a.
    struct Op {
        char kind;
        float a, x, y, z;
    };
    const Op ops[] = {
        {'t', 0, 3.5f, -2, 100},    {'r', 33, 0, 1, 0},          {'r', -71, 1, 0, 0},
        {'r', 12.5f, 0, 0, -1},     {'r', 250, 1, 2, 3},         {'s', 0, 2, 0.5f, -1},
        {'t', 0, -0.25f, 7, 1e-3f}, {'r', 5, -0.3f, 0.2f, 0.9f}, {'r', 90, 0, -1, 0}};
    float mine[16];
    gMatrixIdentity(mine);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Neither matrix is reset between steps, so rounding carried over from earlier steps must
    // agree as well.
    for (const Op& op : ops) {
        if (op.kind == 't') {
            glTranslatef(op.x, op.y, op.z);
            gMatrixTranslate(mine, op.x, op.y, op.z);
        } else if (op.kind == 'r') {
            glRotatef(op.a, op.x, op.y, op.z);
            gMatrixRotate(mine, op.a, op.x, op.y, op.z);
        } else {
            glScalef(op.x, op.y, op.z);
            gMatrixScale(mine, op.x, op.y, op.z);
        }
        float gl[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, gl);
        // Both arrays are column-major and compared without tolerance, so even reordering the
        // helper's float arithmetic can fail here.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(mine[i], gl[i]) << "after " << op.kind << " " << op.a << ", element " << i;
    }
    plat::DestroyWindow();
}

}  // namespace
