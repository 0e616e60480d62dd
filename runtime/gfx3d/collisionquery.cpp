// Collision queries against a placed mesh slot: box, sphere and line against
// the triangles of one frame, in the object's own space; the rectangle test
// BOXCOLL. The debug drawing of the box is the renderer's (debugdraw.cpp).
//
// The object-space transform is built on the CPU with the fixed-function
// matrix arithmetic, starting from the camera matrix (the model-view matrix
// that X_CAMERA leaves), so a query needs no drawing and no context.
//
// Each query takes the triangles near the volume or line from the frame's
// collision tree (collisiontree.h) and runs the same tests on them as a scan
// of the whole list would: the answers are the scan's (Scan... below, the
// definition), the line's nearest crossing and its first-triangle rule
// included.
#include <tarnex/frame.h>
#include <tarnex/gfx3d.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "gfx3d/collisionscan.h"
#include "gfx3d/iridel3d.h"
#include "gfx3d/scenestate.h"
#include "gl/gl.h"
#include "math3d/collision.h"

namespace __TARNEX__ {

namespace {

// The frame's triangle list when the query may run on it (null otherwise):
// a valid slot, a frame below the frame count, at least three nodes.
const POLY_FRAME* QueryFrame(Iridel3D& r, int slot, int frame) {
    if (!Iridel3D::ValidSlot(slot)) return nullptr;
    MeshObjectX& m = r.m_meshes[slot];
    m.EnsureSpheres();
    m.EnsureTriangles();
    if (static_cast<unsigned>(frame) >= static_cast<unsigned>(m.m_frames.Count())) return nullptr;
    const POLY_FRAME& f = m.m_frames[frame];
    if (f.m_triangles.Count() < 3) return nullptr;
    return &f;
}

// World to object space: p' = A^-1 * (C * p) with A = C * T * R... * S.
struct ObjectSpace {
    float camera[16];
    float inverse[16];
    explicit ObjectSpace(const Iridel3D& r) {
        std::memcpy(camera, r.m_camera, sizeof camera);
        std::memcpy(inverse, r.m_camera, sizeof inverse);
        r.ApplyModelTransform(inverse);
        gInvertMatrix4x4(inverse);
    }
    void Map(const float* p, float* out) const {
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
        gTransformVector(camera, out);
        gTransformVector(inverse, out);
    }
};

float Dist2(const float* a, const float* b) {
    const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

void Corners(const POLY_NODE* t, float (*out)[3]) {
    for (int k = 0; k < 3; ++k) std::memcpy(out[k], t[k].pos, sizeof out[k]);
}

// Keeps the crossing nearest to the line's start: the smaller |t|, and
// between equal ones the earlier triangle of the list (which a scan in list
// order keeps by taking only strictly nearer ones).
struct Nearest {
    float best = 0.0f;
    std::int32_t index = INT32_MAX;
    void Offer(float hit, std::int32_t triangle) {
        if (hit == 0.0f) return;
        const float a = std::fabs(hit), b = std::fabs(best);
        if (best == 0.0f || a < b || (a == b && triangle < index)) {
            best = hit;
            index = triangle;
        }
    }
};

// How far a query's tests may answer from where the geometry puts them: far
// above single-precision rounding at the size of the numbers involved.
double Margin(const CollisionTree& tree, float queryMagnitude) {
    return 4e-4 * (static_cast<double>(tree.Magnitude()) + queryMagnitude) + 1e-30;
}

// The largest |coordinate| of the points; infinity when one is not a number.
float MagnitudeOf(std::initializer_list<const float*> points) {
    float m = 0.0f;
    for (const float* p : points)
        for (int k = 0; k < 3; ++k) {
            const float a = std::fabs(p[k]);
            if (a != a) return INFINITY;
            m = std::max(m, a);
        }
    return m;
}

// The half-extents, per axis, of the box with half-axes a1, a2, a3.
void Extent(const float* a1, const float* a2, const float* a3, float* e) {
    for (int k = 0; k < 3; ++k) e[k] = std::fabs(a1[k]) + std::fabs(a2[k]) + std::fabs(a3[k]);
}

}  // namespace

// ---------------------------------------------------------------- scans

bool ScanBox(const POLY_NODE* t, std::int32_t triangles, const float* c, const float* a1,
             const float* a2, const float* a3) {
    for (std::int32_t i = 0; i < 3 * triangles; i += 3)
        if (IntersectCuboidAndTriangle(c, a1, a2, a3, t[i].pos, t[i + 1].pos, t[i + 2].pos))
            return true;
    return false;
}

bool ScanSphere(const POLY_NODE* t, std::int32_t triangles, const float* c, float r) {
    float corners[3][3], centre[3] = {c[0], c[1], c[2]};
    for (std::int32_t i = 0; i < 3 * triangles; i += 3) {
        Corners(t + i, corners);
        if (SpherePolygonCollision(corners, centre, 3, r)) return true;
    }
    return false;
}

float ScanLine(const POLY_NODE* t, std::int32_t triangles, const float* start, const float* end) {
    float best = 0.0f;
    float corners[3][3];
    for (std::int32_t i = 0; i < 3 * triangles; i += 3) {
        Corners(t + i, corners);
        const float hit = IntersectTriangleAndRay(corners, start, end);
        if (hit != 0.0f && (best == 0.0f || std::fabs(best) > std::fabs(hit))) best = hit;
    }
    return best;
}

// ---------------------------------------------------------------- the tree

bool TreeCoversBox(const CollisionTree& tree, const float* c, const float* a1, const float* a2,
                   const float* a3) {
    float e[3];
    Extent(a1, a2, a3, e);
    return tree.Usable() && MagnitudeOf({c, e}) <= CollisionTree::kTreeMagnitude;
}

bool TreeCoversSphere(const CollisionTree& tree, const float* c, float r) {
    const float e[3] = {r, r, r};
    return tree.Usable() && MagnitudeOf({c, e}) <= CollisionTree::kTreeMagnitude;
}

bool TreeCoversLine(const CollisionTree& tree, const float* start, const float* end) {
    return tree.Usable() && MagnitudeOf({start, end}) <= CollisionTree::kTreeMagnitude;
}

bool TreeBox(const CollisionTree& tree, const float* c, const float* a1, const float* a2,
             const float* a3) {
    float e[3];
    Extent(a1, a2, a3, e);
    return tree.AnyNearBox(
        c, e, Margin(tree, MagnitudeOf({c, e})), [&](const CollisionTree::Triangle& t) {
            return IntersectCuboidAndTriangle(c, a1, a2, a3, t.p[0], t.p[1], t.p[2]);
        });
}

bool TreeSphere(const CollisionTree& tree, const float* c, float r) {
    // A radius of zero or less (or not a number) touches nothing.
    if (!(r > 0.0f)) return false;
    const float e[3] = {r, r, r};
    float centre[3] = {c[0], c[1], c[2]};
    return tree.AnyNearBox(c, e, Margin(tree, MagnitudeOf({c, e})),
                           [&](const CollisionTree::Triangle& t) {
                               float corners[3][3];
                               std::memcpy(corners, t.p, sizeof corners);
                               return SpherePolygonCollision(corners, centre, 3, r);
                           });
}

float TreeLine(const CollisionTree& tree, const float* start, const float* end) {
    // A line of no direction crosses nothing.
    if (start[0] == end[0] && start[1] == end[1] && start[2] == end[2]) return 0.0f;
    Nearest nearest;
    tree.VisitLine(start, end, Margin(tree, MagnitudeOf({start, end})),
                   [&](const CollisionTree::Triangle& t) {
                       nearest.Offer(IntersectTriangleAndRay(t.p, start, end), t.index);
                   });
    return nearest.best;
}

const CollisionTree* FrameTree(MeshObjectX& mesh, std::int32_t frame) {
    if (frame < 0 || frame >= mesh.m_frames.Count()) return nullptr;
    if (mesh.m_collisionTrees.size() < static_cast<std::size_t>(mesh.m_frames.Count()))
        mesh.m_collisionTrees.resize(static_cast<std::size_t>(mesh.m_frames.Count()));
    CollisionTree& tree = mesh.m_collisionTrees[static_cast<std::size_t>(frame)];
    const Queue<POLY_NODE>& list = mesh.m_frames[frame].m_triangles;
    if (!tree.BuiltFrom(list.Data(), list.Count() / 3)) tree.Build(list.Data(), list.Count() / 3);
    return tree.Usable() ? &tree : nullptr;
}

// ---------------------------------------------------------------- queries

bool Iridel3D::CollisionAABB(int slot, int frame, const float* c, const float* a1, const float* a2,
                             const float* a3) {
    const POLY_FRAME* f = QueryFrame(*this, slot, frame);
    if (!f) return false;
    ObjectSpace os(*this);
    float centre[3];
    os.Map(c, centre);
    float diag[3];
    for (int k = 0; k < 3; ++k) diag[k] = a1[k] + a2[k] + a3[k];
    const float diag2 = diag[0] * diag[0] + diag[1] * diag[1] + diag[2] * diag[2];
    if (Dist2(centre, f->m_centre) > diag2 + f->m_radius * f->m_radius) return false;
    float axes[3][3];
    const float* world[3] = {a1, a2, a3};
    for (int i = 0; i < 3; ++i) {
        float end[3] = {c[0] + world[i][0], c[1] + world[i][1], c[2] + world[i][2]};
        os.Map(end, axes[i]);
        for (int k = 0; k < 3; ++k) axes[i][k] -= centre[k];
    }
    const CollisionTree* tree = FrameTree(m_meshes[slot], frame);
    if (tree && TreeCoversBox(*tree, centre, axes[0], axes[1], axes[2]))
        return TreeBox(*tree, centre, axes[0], axes[1], axes[2]);
    return ScanBox(f->m_triangles.Data(), f->m_triangles.Count() / 3, centre, axes[0], axes[1],
                   axes[2]);
}

bool Iridel3D::CollisionSphere(int slot, int frame, float r, float x, float y, float z) {
    const POLY_FRAME* f = QueryFrame(*this, slot, frame);
    if (!f) return false;
    ObjectSpace os(*this);
    const float p[3] = {x, y, z};
    float centre[3];
    os.Map(p, centre);
    const float reach = r + f->m_radius;
    if (Dist2(centre, f->m_centre) > reach * reach) return false;
    const POLY_NODE* t = f->m_triangles.Data();
    if (Dist2(centre, t[0].pos) <= r * r) return true;
    const CollisionTree* tree = FrameTree(m_meshes[slot], frame);
    if (tree && TreeCoversSphere(*tree, centre, r)) return TreeSphere(*tree, centre, r);
    return ScanSphere(t, f->m_triangles.Count() / 3, centre, r);
}

float Iridel3D::CollisionRay(int slot, int frame, float x, float y, float z, float dx, float dy,
                             float dz) {
    const POLY_FRAME* f = QueryFrame(*this, slot, frame);
    if (!f) return 0.0f;
    float d[3] = {dx, dy, dz};
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (len != 0.0f)
        for (float& v : d) v /= len;
    ObjectSpace os(*this);
    const float p[3] = {x, y, z};
    const float e[3] = {x + d[0], y + d[1], z + d[2]};
    float start[3], end[3];
    os.Map(p, start);
    os.Map(e, end);
    const CollisionTree* tree = FrameTree(m_meshes[slot], frame);
    if (tree && TreeCoversLine(*tree, start, end)) return TreeLine(*tree, start, end);
    return ScanLine(f->m_triangles.Data(), f->m_triangles.Count() / 3, start, end);
}

// ---------------------------------------------------------------- commands

double X_COLLISIONAABB(double slot, double frame, double x, double y, double z, double width,
                       double height) {
    const int s = SlotArg(slot);
    if (s < 0) return 0;
    const float c[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    const float hw = static_cast<float>(width) / 2, hh = static_cast<float>(height) / 2;
    const float a1[3] = {hw, 0, 0}, a2[3] = {0, 0, hw}, a3[3] = {0, hh, 0};
    const bool hit = iridel3D.CollisionAABB(s, TruncInt(frame), c, a1, a2, a3);
    if (__WY_DEBUG != 0) iridel3D.DrawAABB(c, a1, a2, a3, hit ? 255u : 65280u);
    return hit ? 1 : 0;
}

double X_COLLISION(double slot, double frame, double radius, double x, double y, double z) {
    const int s = SlotArg(slot);
    if (s < 0) return 0;
    const float r = static_cast<float>(radius);
    const float c[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    const bool hit = iridel3D.CollisionSphere(s, TruncInt(frame), r, c[0], c[1], c[2]);
    if (__WY_DEBUG != 0) iridel3D.DrawSphereGrid(c, r, hit ? 255u : 65280u);
    return hit ? 1 : 0;
}

double X_COLLISIONRAY(double slot, double frame, double x, double y, double z, double dx, double dy,
                      double dz) {
    const int s = SlotArg(slot);
    if (s < 0) return 0;
    return iridel3D.CollisionRay(s, TruncInt(frame), static_cast<float>(x), static_cast<float>(y),
                                 static_cast<float>(z), static_cast<float>(dx),
                                 static_cast<float>(dy), static_cast<float>(dz));
}

void BOXCOLL(double& result, double x1, double y1, double w1, double h1, double x2, double y2,
             double w2, double h2) {
    const double lo1x = std::min(x1, x1 + w1), hi1x = std::max(x1, x1 + w1);
    const double lo1y = std::min(y1, y1 + h1), hi1y = std::max(y1, y1 + h1);
    const double lo2x = std::min(x2, x2 + w2), hi2x = std::max(x2, x2 + w2);
    const double lo2y = std::min(y2, y2 + h2), hi2y = std::max(y2, y2 + h2);
    const bool overlap = std::max(lo1x, lo2x) <= std::min(hi1x, hi2x) &&
                         std::max(lo1y, lo2y) <= std::min(hi1y, hi2y);
    result = overlap ? 1 : 0;
}

}  // namespace __TARNEX__
