// The collision tree against the plain scan of the triangle list: on many
// meshes (shared edges and vertices, flat and degenerate triangles, meshes
// decoded from packed frames) and many lines, boxes and spheres aimed at
// vertices, edges and faces, every answer must be the scan's, bit for bit.
#include <gtest/gtest.h>
#include <tarnex/gfx3d.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "gfx3d/collisionscan.h"
#include "gfx3d/iridel3d.h"

using namespace __TARNEX__;

namespace {

using Mesh = std::vector<POLY_NODE>;  // three nodes a triangle

POLY_NODE At(float x, float y, float z) {
    return MakeNode(x, y, z, 0, 0, kWhite);
}

// Corners on a lattice of quarter units: triangles share corners and edges by chance.
Mesh Soup(std::mt19937& rng, int triangles) {
    std::uniform_int_distribution<int> q(-16, 16);
    Mesh m;
    for (int i = 0; i < 3 * triangles; ++i)
        m.push_back(At(q(rng) / 4.0f, q(rng) / 4.0f, q(rng) / 4.0f));
    // A few exact repeats of earlier triangles.
    for (int i = 0; i < triangles / 10; ++i) {
        const std::size_t t = 3 * std::size_t(rng() % unsigned(triangles));
        m.insert(m.end(), {m[t], m[t + 1], m[t + 2]});
    }
    return m;
}

// A height field, two triangles a cell, every inner edge shared.
Mesh Terrain(std::mt19937& rng, int n) {
    std::vector<float> h(std::size_t(n + 1) * (n + 1));
    for (float& v : h) v = float(rng() % 8) / 4.0f;
    auto p = [&](int i, int j) { return At(i * 0.5f, h[std::size_t(j) * (n + 1) + i], j * 0.5f); };
    Mesh m;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            m.insert(m.end(), {p(i, j), p(i + 1, j), p(i, j + 1)});
            m.insert(m.end(), {p(i + 1, j), p(i + 1, j + 1), p(i, j + 1)});
        }
    return m;
}

// Collinear corners, repeated corners, slivers, a huge and a tiny triangle.
Mesh Awkward(std::mt19937& rng) {
    Mesh m = Soup(rng, 40);
    std::uniform_real_distribution<float> u(-3, 3);
    for (int i = 0; i < 30; ++i) {
        const float a[3] = {u(rng), u(rng), u(rng)}, b[3] = {u(rng), u(rng), u(rng)};
        const float s = u(rng) / 3;
        switch (i % 4) {
            case 0:  // on one line
                m.insert(m.end(), {At(a[0], a[1], a[2]), At(b[0], b[1], b[2]),
                                   At(a[0] + s * (b[0] - a[0]), a[1] + s * (b[1] - a[1]),
                                      a[2] + s * (b[2] - a[2]))});
                break;
            case 1:  // two corners the same
                m.insert(m.end(),
                         {At(a[0], a[1], a[2]), At(a[0], a[1], a[2]), At(b[0], b[1], b[2])});
                break;
            case 2:  // a sliver: the third corner a hair off the line
                m.insert(m.end(),
                         {At(a[0], a[1], a[2]), At(b[0], b[1], b[2]),
                          At((a[0] + b[0]) / 2, (a[1] + b[1]) / 2 + 1e-4f, (a[2] + b[2]) / 2)});
                break;
            default:  // a tiny one
                m.insert(m.end(), {At(a[0], a[1], a[2]), At(a[0] + 1e-3f, a[1], a[2]),
                                   At(a[0], a[1] + 1e-3f, a[2])});
        }
    }
    m.insert(m.end(), {At(-50, 0.1f, -50), At(50, 0.1f, -50), At(0, 0.1f, 80)});
    // Thinner than single precision can square: edge products that underflow.
    m.insert(m.end(), {At(0, 0.9f, 0), At(0, 0, 0), At(0, 0.9f, 1.86e-41f)});
    m.insert(m.end(), {At(0.5f, 0, 0), At(0.5f, 1, 0), At(0.5f + 1e-30f, 0.5f, 1e-30f)});
    return m;
}

// A strip-and-fan mesh packed and decoded as a loaded file is.
Mesh Decoded(std::mt19937& rng) {
    static MeshObjectX mesh;
    mesh.Clear(true);
    std::uniform_real_distribution<float> u(-2, 2);
    POLY_FRAME f;
    for (int g = 0; g < 30; ++g) {
        f.m_nodes.Add(MakeNode(0, 0, 0, 0, 0, g % 2 ? kMarkerStrip : kMarkerFan));
        for (int i = 0; i < 8; ++i) f.m_nodes.Add(MakeNode(u(rng), u(rng), u(rng), 0, 0, kWhite));
    }
    mesh.m_frames.Add(std::move(f));
    mesh.Compress();
    mesh.PrepareTriangles();
    const Queue<POLY_NODE>& t = mesh.m_frames[0].m_triangles;
    return Mesh(t.begin(), t.end());
}

// A point the queries aim at: a corner, a point on an edge, or inside a face.
void Target(std::mt19937& rng, const Mesh& m, float* p) {
    const std::size_t t = 3 * std::size_t(rng() % unsigned(m.size() / 3));
    const float* a = m[t].pos;
    const float* b = m[t + 1].pos;
    const float* c = m[t + 2].pos;
    const int kind = int(rng() % 4);
    std::uniform_real_distribution<float> w(0, 1);
    float s = kind == 0 ? 0.0f : w(rng), r = kind == 1 ? 0.0f : kind == 2 ? 0.5f : w(rng) * (1 - s);
    if (kind == 2) s = 0.5f;
    for (int k = 0; k < 3; ++k) p[k] = a[k] + s * (b[k] - a[k]) + r * (c[k] - a[k]);
}

void Direction(std::mt19937& rng, float* d) {
    std::normal_distribution<float> n;
    if (rng() % 3 == 0) {  // along an axis
        d[0] = d[1] = d[2] = 0;
        d[rng() % 3] = rng() % 2 ? 1.0f : -1.0f;
        return;
    }
    for (int k = 0; k < 3; ++k) d[k] = n(rng);
}

struct Kind {
    const char* name;
    std::function<Mesh(std::mt19937&)> make;
};

TEST(CollisionTree, AnswersAreTheScansOnEveryQuery) {
    const Kind kinds[] = {
        {"soup", [](std::mt19937& r) { return Soup(r, 300); }},
        {"terrain", [](std::mt19937& r) { return Terrain(r, 24); }},
        {"awkward", [](std::mt19937& r) { return Awkward(r); }},
        {"decoded", [](std::mt19937& r) { return Decoded(r); }},
        {"one triangle", [](std::mt19937& r) { return Soup(r, 1); }},
    };
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> u(-5, 5), size(0, 2);
    for (const Kind& kind : kinds)
        for (int mesh = 0; mesh < 6; ++mesh) {
            SCOPED_TRACE(testing::Message() << kind.name << " " << mesh);
            const Mesh m = kind.make(rng);
            const std::int32_t n = static_cast<std::int32_t>(m.size() / 3);
            CollisionTree tree;
            tree.Build(m.data(), n);
            ASSERT_TRUE(tree.Usable());
            EXPECT_LE(tree.Bytes(), 128u * std::size_t(n) + 256u);
            int lineHits = 0, boxHits = 0, sphereHits = 0;
            for (int q = 0; q < 400; ++q) {
                // A line through a target, from a start at a random distance
                // (or the target itself), with a random length of direction.
                float p[3], d[3], start[3], end[3];
                Target(rng, m, p);
                Direction(rng, d);
                const float back = q % 5 == 0 ? 0.0f : u(rng), len = 0.1f + size(rng);
                for (int k = 0; k < 3; ++k) {
                    start[k] = q % 7 == 0 ? u(rng) : p[k] - back * d[k];
                    end[k] = start[k] + len * d[k];
                }
                const float want = ScanLine(m.data(), n, start, end);
                ASSERT_EQ(TreeLine(tree, start, end), want) << "line " << q;
                lineHits += want != 0.0f;

                // A box about a target, turned at random, and a sphere.
                float c[3], axes[3][3] = {};
                Target(rng, m, c);
                for (int k = 0; k < 3; ++k) c[k] += size(rng) * (rng() % 2 ? 0.5f : -0.5f);
                const float hw = q % 11 == 0 ? 0.0f : size(rng) / 2, hh = size(rng) / 2;
                const float angle = u(rng), ca = std::cos(angle), sa = std::sin(angle);
                // (hw, 0, 0), (0, 0, hw), (0, hh, 0) turned about an oblique axis.
                const float raw[3][3] = {{hw, 0, 0}, {0, 0, hw}, {0, hh, 0}};
                for (int i = 0; i < 3; ++i) {
                    axes[i][0] = ca * raw[i][0] - sa * raw[i][1];
                    axes[i][1] = sa * raw[i][0] + ca * raw[i][1];
                    axes[i][2] = raw[i][2] * ca + raw[i][0] * sa * 0.3f;
                }
                const bool box = ScanBox(m.data(), n, c, axes[0], axes[1], axes[2]);
                ASSERT_EQ(TreeBox(tree, c, axes[0], axes[1], axes[2]), box) << "box " << q;
                boxHits += box;

                // The sphere's radius sometimes exactly reaches a corner.
                float r = size(rng) / 2;
                if (q % 9 == 0) {
                    const float* v = m[3 * std::size_t(rng() % unsigned(n))].pos;
                    r = std::sqrt((c[0] - v[0]) * (c[0] - v[0]) + (c[1] - v[1]) * (c[1] - v[1]) +
                                  (c[2] - v[2]) * (c[2] - v[2]));
                }
                const bool sphere = ScanSphere(m.data(), n, c, r);
                ASSERT_EQ(TreeSphere(tree, c, r), sphere) << "sphere " << q << " r " << r;
                sphereHits += sphere;
            }
            // The queries must exercise both answers.
            EXPECT_GT(lineHits, 40);
            EXPECT_GT(boxHits, 40);
            EXPECT_GT(sphereHits, 40);
            EXPECT_LT(boxHits, 390);
        }
}

// Coordinates the tree is not built for send every query to the scan.
TEST(CollisionTree, FramesBeyondItsRangeGetNoTree) {
    for (float bad : {2e6f, -3e7f, INFINITY, NAN}) {
        Mesh m = {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0), At(bad, 0, 0), At(1, 1, 0), At(0, 1, 1)};
        CollisionTree tree;
        tree.Build(m.data(), 2);
        EXPECT_FALSE(tree.Usable()) << bad;
        const float start[3] = {0.2f, 0.2f, 1}, end[3] = {0.2f, 0.2f, 2};
        EXPECT_FALSE(TreeCoversLine(tree, start, end));
    }
}

// A slot loaded again answers for its new mesh, not from the tree of the old one.
TEST(CollisionTree, ReloadedSlotIsSearchedAnew) {
    constexpr int kSlot = 77;
    X_CAMERA(0, 0, 10, 0, 0, 0);
    X_MOVEMENT(0, 0, 0);
    for (double z : {0.0, 2.0, -1.5}) {
        X_OBJSTART(kSlot);
        X_OBJADDVERTEX(-1, -1, z, 0, 0, 0xFFFFFF);
        X_OBJADDVERTEX(1, -1, z, 0, 0, 0xFFFFFF);
        X_OBJADDVERTEX(-1, 1, z, 0, 0, 0xFFFFFF);
        X_OBJEND();
        EXPECT_NEAR(X_COLLISIONRAY(kSlot, 0, -0.5, -0.5, 5, 0, 0, -1), 5 - z, 1e-5) << z;
        EXPECT_EQ(X_COLLISION(kSlot, 0, 0.2, -0.5, -0.5, z + 0.1), 1) << z;
        EXPECT_EQ(X_COLLISION(kSlot, 0, 0.2, -0.5, -0.5, z + 0.3), 0) << z;
    }
}

}  // namespace
