// Collision geometry in single precision.
#include "math3d/collision.h"

#include <algorithm>
#include <cmath>

namespace __TARNEX__ {

namespace {

inline float Dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline void Sub(const float* a, const float* b, float* out) {
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

inline void Cross(const float* a, const float* b, float* out) {
    float x = a[1] * b[2] - a[2] * b[1];
    float y = a[2] * b[0] - a[0] * b[2];
    float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

inline float Length(const float* v) {
    return std::sqrt(Dot(v, v));
}

// True when axis d separates the box from the triangle.
bool Separates(const float* d, const float* c, const float* a1, const float* a2, const float* a3,
               const float* A, const float* B, const float* C) {
    const float r = std::fabs(Dot(d, a1)) + std::fabs(Dot(d, a2)) + std::fabs(Dot(d, a3));
    const float m = Dot(d, c);
    const float pA = Dot(d, A), pB = Dot(d, B), pC = Dot(d, C);
    const float lo = std::min(pA, std::min(pB, pC));
    const float hi = std::max(pA, std::max(pB, pC));
    return lo > m + r || hi < m - r;
}

}  // namespace

bool IntersectCuboidAndTriangle(const float* centre, const float* a1, const float* a2,
                                const float* a3, const float* A, const float* B, const float* C) {
    float e[3][3], n[3], ac[3];
    Sub(B, A, e[0]);
    Sub(C, B, e[1]);
    Sub(A, C, e[2]);
    Sub(C, A, ac);
    Cross(e[0], ac, n);
    const float* axes[3] = {a1, a2, a3};
    for (const float* a : axes)
        if (Separates(a, centre, a1, a2, a3, A, B, C)) return false;
    if (Separates(n, centre, a1, a2, a3, A, B, C)) return false;
    for (const float* a : axes)
        for (const float* edge : e) {
            float d[3];
            Cross(a, edge, d);
            if (Separates(d, centre, a1, a2, a3, A, B, C)) return false;
        }
    return true;
}

float IntersectTriangleAndRay(const float (*triangle)[3], const float* p1, const float* p2) {
    float u[3], v[3], n[3], d[3], w0[3], q[3], w[3];
    Sub(triangle[1], triangle[0], u);
    Sub(triangle[2], triangle[0], v);
    Cross(u, v, n);
    if (n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f) return 0.0f;
    Sub(p2, p1, d);
    const float den = Dot(n, d);
    if (den == 0.0f) return 0.0f;
    Sub(p1, triangle[0], w0);
    const float t = -Dot(n, w0) / den;
    for (int a = 0; a < 3; ++a) q[a] = p1[a] + t * d[a];
    Sub(q, triangle[0], w);
    const float uu = Dot(u, u), vv = Dot(v, v), uv = Dot(u, v);
    const float wu = Dot(w, u), wv = Dot(w, v);
    const float k = uv * uv - uu * vv;
    // Points on the edges are inside. Single-precision rounding of s and r is
    // a few units of 1e-7 for a point on an edge, and can put it outside both
    // triangles that share the edge; a margin far above that keeps a closed
    // surface closed and moves the triangle's border by a negligible amount.
    constexpr float kEdgeMargin = 1e-5f;
    const float s = (uv * wv - vv * wu) / k;
    if (s < -kEdgeMargin || s > 1.0f + kEdgeMargin) return 0.0f;
    const float r = (uv * wu - uu * wv) / k;
    if (r < -kEdgeMargin || s + r > 1.0f + kEdgeMargin) return 0.0f;
    return t;
}

bool SpherePolygonCollision(float (*polygon)[3], float* centre, int count, float radius) {
    float e1[3], e2[3], n[3];
    Sub(polygon[2], polygon[0], e1);
    Sub(polygon[1], polygon[0], e2);
    Cross(e1, e2, n);
    const float len = Length(n);
    if (len != 0.0f)
        for (float& x : n) x /= len;
    const float dist = Dot(n, centre) - Dot(n, polygon[0]);
    if (!(std::fabs(dist) < radius)) return false;
    float foot[3] = {centre[0] - n[0] * dist, centre[1] - n[1] * dist, centre[2] - n[2] * dist};
    if (InsidePolygon(foot, polygon, count)) return true;
    return EdgeSphereCollision(centre, polygon, count, radius);
}

bool InsidePolygon(float* point, float (*polygon)[3], long count) {
    if (count <= 0) return false;
    const double kInside = static_cast<double>(0.99f) * 2.0 * 3.14159265358979323846;
    double sum = 0.0;
    for (long i = 0; i < count; ++i) {
        float a[3], b[3];
        Sub(polygon[i], point, a);
        Sub(polygon[(i + 1) % count], point, b);
        const float lengths = Length(a) * Length(b);
        if (lengths <= 1e-8f) continue;  // the point sits on this corner
        // Rounding can take the cosine a hair past -1 for a point on an edge,
        // where acos would give NaN and the point fall outside.
        const double cosine = static_cast<double>(Dot(a, b) / lengths);
        sum += std::acos(std::fmax(-1.0, std::fmin(1.0, cosine)));
    }
    return sum >= kInside;
}

bool EdgeSphereCollision(float* centre, float (*polygon)[3], int count, float radius) {
    for (int i = 0; i < count; ++i) {
        const float* A = polygon[i];
        const float* B = polygon[(i + 1) % count];
        float ab[3], p[3];
        Sub(B, A, ab);
        const float d = Length(ab);
        if (d < 1e-8f) {
            p[0] = A[0];
            p[1] = A[1];
            p[2] = A[2];
        } else {
            float u[3] = {ab[0] / d, ab[1] / d, ab[2] / d}, ac[3];
            Sub(centre, A, ac);
            const float t = Dot(u, ac);
            if (t <= 0.0f) {
                p[0] = A[0], p[1] = A[1], p[2] = A[2];
            } else if (t >= d) {
                p[0] = B[0], p[1] = B[1], p[2] = B[2];
            } else {
                for (int a = 0; a < 3; ++a) p[a] = A[a] + u[a] * t;
            }
        }
        float cp[3];
        Sub(centre, p, cp);
        if (Length(cp) < radius) return true;
    }
    return false;
}

void gInvertMatrix4x4(float* m) {
    const float t0 = m[12], t1 = m[13], t2 = m[14];
    std::swap(m[1], m[4]);
    std::swap(m[2], m[8]);
    std::swap(m[6], m[9]);
    // After the transpose, old m[0], m[1], m[2] are at m[0], m[4], m[8], and so on.
    m[12] = -(t0 * m[0] + t1 * m[4] + t2 * m[8]);
    m[13] = -(t0 * m[1] + t1 * m[5] + t2 * m[9]);
    m[14] = -(t0 * m[2] + t1 * m[6] + t2 * m[10]);
    m[3] = m[7] = m[11] = 0.0f;
    m[15] = 1.0f;
}

void gTransformVector(const float* m, float* v) {
    const float x = v[0], y = v[1], z = v[2];
    v[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
    v[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
    v[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
}

}  // namespace __TARNEX__
