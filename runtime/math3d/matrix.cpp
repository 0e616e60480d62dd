// The CPU matrix helper: the same arithmetic, in the same order, as the
// fixed-function pipeline's matrix stack.
#include "math3d/matrix.h"

#include <cmath>
#include <cstring>

namespace __TARNEX__ {

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

void gMatrixIdentity(float* m) {
    std::memcpy(m, kIdentity, sizeof kIdentity);
}

// Entry (r, k) is row r of a times column k of b. The product is built in p and copied at the end
// because out may be one of the inputs: gMatrixRotate passes m as both out and a.
void gMatrixMultiply(float* out, const float* a, const float* b) {
    float p[16];
    for (int r = 0; r < 4; ++r) {
        const float a0 = a[r], a1 = a[4 + r], a2 = a[8 + r], a3 = a[12 + r];
        for (int k = 0; k < 4; ++k)
            p[4 * k + r] =
                a0 * b[4 * k] + a1 * b[4 * k + 1] + a2 * b[4 * k + 2] + a3 * b[4 * k + 3];
    }
    std::memcpy(out, p, sizeof p);
}

// Only the fourth column changes, so the offset is measured along the axes m already has. With m
// scaling by 2, a translation by x = 3 makes m[12] = 2 * 3 + 0 = 6.
void gMatrixTranslate(float* m, float x, float y, float z) {
    m[12] = m[0] * x + m[4] * y + m[8] * z + m[12];
    m[13] = m[1] * x + m[5] * y + m[9] * z + m[13];
    m[14] = m[2] * x + m[6] * y + m[10] * z + m[14];
    m[15] = m[3] * x + m[7] * y + m[11] * z + m[15];
}

// Scales the first three columns and leaves the fourth, so a translation already in m stays as it
// is.
void gMatrixScale(float* m, float x, float y, float z) {
    for (int r = 0; r < 4; ++r) {
        m[r] *= x;
        m[4 + r] *= y;
        m[8 + r] *= z;
    }
}

// Angles turn counter-clockwise about the axis. For 90 degrees about +z, c is almost 0 and s is 1,
// so R(1, 0) = 1 and the x axis goes to the y axis.
void gMatrixRotate(float* m, float angle, float x, float y, float z) {
    const double radians = angle * 3.14159265358979323846 / 180.0;
    const float s = std::sin(static_cast<float>(radians));
    const float c = std::cos(static_cast<float>(radians));
    float r[16];
    gMatrixIdentity(r);
#define R(row, col) r[(col)*4 + (row)]
    // Rotations about one coordinate axis are written out directly; their
    // terms are exactly those of the general form with a unit axis.
    if (x == 0.0f && y == 0.0f && z != 0.0f) {
        // Only the sign of the axis component matters here: z = -2 gives the same matrix as z =
        // -1.
        R(0, 0) = c;
        R(1, 1) = c;
        R(0, 1) = z < 0.0f ? s : -s;
        R(1, 0) = z < 0.0f ? -s : s;
    } else if (x == 0.0f && z == 0.0f && y != 0.0f) {
        R(0, 0) = c;
        R(2, 2) = c;
        R(0, 2) = y < 0.0f ? -s : s;
        R(2, 0) = y < 0.0f ? s : -s;
    } else if (y == 0.0f && z == 0.0f && x != 0.0f) {
        R(1, 1) = c;
        R(2, 2) = c;
        R(1, 2) = x < 0.0f ? s : -s;
        R(2, 1) = x < 0.0f ? -s : s;
    } else {
        // A zero axis fails all three tests above and lands here, so the length is checked before
        // dividing by it.
        const float mag = std::sqrt(x * x + y * y + z * z);
        if (mag <= 1.0e-4f) return;  // no axis: the matrix stays as it is
        x /= mag;
        y /= mag;
        z /= mag;
        const float xx = x * x, yy = y * y, zz = z * z;
        const float xy = x * y, yz = y * z, zx = z * x;
        const float xs = x * s, ys = y * s, zs = z * s;
        const float one_c = 1.0f - c;
        R(0, 0) = (one_c * xx) + c;
        R(0, 1) = (one_c * xy) - zs;
        R(0, 2) = (one_c * zx) + ys;
        R(1, 0) = (one_c * xy) + zs;
        R(1, 1) = (one_c * yy) + c;
        R(1, 2) = (one_c * yz) - xs;
        R(2, 0) = (one_c * zx) - ys;
        R(2, 1) = (one_c * yz) + xs;
        R(2, 2) = (one_c * zz) + c;
    }
#undef R
    gMatrixMultiply(m, m, r);
}

}  // namespace __TARNEX__
