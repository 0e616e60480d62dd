// Collision queries per second, each beside the same query answered by a scan
// of the whole triangle list (what the queries did before they had a tree):
// lines against a 20 000-triangle mesh, and the game's own box, sphere and
// line queries against its level (build/game/obj/meadow_level.ddd, made by the
// build). "hits" is the share of the level's 1024 query spots where the query
// finds something, to show both rows answer alike.
#include "math3d/collision.h"

#include <benchmark/benchmark.h>
#include <tarnex/gfx3d.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "gfx3d/collisionscan.h"
#include "gfx3d/iridel3d.h"
#include "platform/platform.h"

using namespace __TARNEX__;

namespace {

// Answers each question in two ways through one template: with kTree true it calls the X_COLLISION
// commands, with false the functions of Scan. Both work on mesh slots of the shared iridel3D, kBig
// filled by Grid and kLevel by LoadLevel. Camera and model placement live in that shared state
// too, so they must be set before a query; Scan copies them afresh on every call. The level rows
// take their points from Spots, whose fixed seed gives the tree and the scan the same questions.
constexpr int kBig = 1, kLevel = 2;

// A wavy grid of 100 x 100 cells, two triangles each, in strips.
void Grid(MeshObjectX& m) {
    m.Clear(true);
    POLY_FRAME f;
    for (int j = 0; j < 100; ++j) {
        // One marker and then 202 vertices make a strip of 200 triangles, and 100 strips give the
        // 20 000. Row j + 1 of one strip is row j of the next, so they meet without a gap.
        f.m_nodes.Add(MakeNode(0, 0, 0, 0, 0, kMarkerStrip));
        for (int i = 0; i <= 100; ++i)
            for (int e = 0; e < 2; ++e) {
                const float x = i * 0.1f - 5, y = (j + e) * 0.1f - 5;
                f.m_nodes.Add(MakeNode(x, y, 0.5f * std::sin(x + y), x / 10, y / 10, 0x40C0FF));
            }
    }
    m.m_frames.Add(std::move(f));
    m.Compress();
    // Scan reads m_triangles and the bounds straight from the frame and builds nothing itself, so
    // they have to be ready before the first query.
    m.PrepareTriangles();
    m.CalcMaxRadius();
}

bool LoadLevel() {
    // 0 is not tried yet, 1 loaded, -1 failed. A failure is kept too, so later rows skip at once
    // without trying the file again.
    static int state = 0;
    if (state == 0) {
        const std::filesystem::path exe(plat::ProgramPath());
        // Two steps up from the program: build/bench/x leads to build, and from there to
        // build/game/obj.
        const auto level = exe.parent_path().parent_path() / "game" / "obj" / "meadow_level.ddd";
        state = iridel3D.LoadObject(level.string().c_str(), kLevel) ? 1 : -1;
    }
    return state == 1;
}

// The queries as they were: the same object space, the bounding rejection,
// then every triangle.
struct Scan {
    float camera[16], inverse[16];
    Scan() {
        std::memcpy(camera, iridel3D.m_camera, sizeof camera);
        // inverse starts as the camera, takes on the model transform and is then inverted. Map
        // applies the camera first and this second, so the camera cancels out and a world point
        // ends in object space.
        std::memcpy(inverse, iridel3D.m_camera, sizeof inverse);
        iridel3D.ApplyModelTransform(inverse);
        gInvertMatrix4x4(inverse);
    }
    void Map(const float* p, float* out) const {
        std::memcpy(out, p, 3 * sizeof(float));
        gTransformVector(camera, out);
        gTransformVector(inverse, out);
    }
    static float Dist2(const float* a, const float* b) {
        const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
        return x * x + y * y + z * z;
    }
    static float Ray(int slot, double x, double y, double z, double dx, double dy, double dz) {
        const POLY_FRAME& f = iridel3D.m_meshes[slot].m_frames[0];
        float d[3] = {float(dx), float(dy), float(dz)};
        const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // The direction must not be zero, as its length is the divisor. The line then goes on as
        // two points one unit apart, because Map moves points, translation included.
        for (float& v : d) v /= len;
        const Scan os;
        const float p[3] = {float(x), float(y), float(z)};
        const float e[3] = {p[0] + d[0], p[1] + d[1], p[2] + d[2]};
        float start[3], end[3];
        os.Map(p, start);
        os.Map(e, end);
        return ScanLine(f.m_triangles.Data(), f.m_triangles.Count() / 3, start, end);
    }
    static bool Box(int slot, double x, double y, double z, double width, double height) {
        const POLY_FRAME& f = iridel3D.m_meshes[slot].m_frames[0];
        const float c[3] = {float(x), float(y), float(z)};
        const float hw = float(width) / 2, hh = float(height) / 2;
        // Half edges in the order x, z, y; width serves both x and z. The 1.5 x 3.5 box gives
        // 0.75, 0.75 and 1.75.
        const float world[3][3] = {{hw, 0, 0}, {0, 0, hw}, {0, hh, 0}};
        const Scan os;
        float centre[3];
        os.Map(c, centre);
        const float diag[3] = {hw, hh, hw};
        if (Dist2(centre, f.m_centre) >
            diag[0] * diag[0] + diag[1] * diag[1] + diag[2] * diag[2] + f.m_radius * f.m_radius)
            return false;
        float axes[3][3];
        for (int i = 0; i < 3; ++i) {
            // Each axis is mapped as the point at its tip and the mapped centre is taken off
            // again, which leaves the turned half edge without the translation.
            const float end[3] = {c[0] + world[i][0], c[1] + world[i][1], c[2] + world[i][2]};
            os.Map(end, axes[i]);
            for (int k = 0; k < 3; ++k) axes[i][k] -= centre[k];
        }
        return ScanBox(f.m_triangles.Data(), f.m_triangles.Count() / 3, centre, axes[0], axes[1],
                       axes[2]);
    }
    static bool Sphere(int slot, double r, double x, double y, double z) {
        const POLY_FRAME& f = iridel3D.m_meshes[slot].m_frames[0];
        const float p[3] = {float(x), float(y), float(z)};
        const Scan os;
        float centre[3];
        os.Map(p, centre);
        const float reach = float(r) + f.m_radius;
        if (Dist2(centre, f.m_centre) > reach * reach) return false;
        // A first corner within r settles the answer without the scan. The list must not be empty
        // here.
        if (Dist2(centre, f.m_triangles[0].pos) <= float(r * r)) return true;
        return ScanSphere(f.m_triangles.Data(), f.m_triangles.Count() / 3, centre, float(r));
    }
};

// Where the player might stand on the level: 1024 points over it, at heights
// about the ground.
struct Spots {
    std::vector<float> xyz;
    Spots() {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> across(-48, 48), up(-3, 16);
        for (int i = 0; i < 1024; ++i) xyz.insert(xyz.end(), {across(rng), up(rng), across(rng)});
    }
    // The index wraps, 1024 giving point 0 again, so the timed loop can count on without a limit
    // of its own.
    const float* operator[](std::size_t i) const { return &xyz[3 * (i & 1023)]; }
};

void PlaceLevel() {
    X_CAMERA(0, 20, -60, 0, 0, 0);
    X_MOVEMENT(0, 0, 0);
    X_ROTATION(0, 0, 1, 0);
}

template <bool kTree>
void BM_Ray20000Triangles(benchmark::State& state) {
    Grid(iridel3D.m_meshes[kBig]);
    X_CAMERA(0, 0, 10, 0, 0, 0);
    X_MOVEMENT(0, 0, 0);
    double x = -4, hits = 0;
    for (auto _ : state) {
        const double r = kTree ? X_COLLISIONRAY(kBig, 0, x, 0.3, 5, 0, 0, -1)
                               : Scan::Ray(kBig, x, 0.3, 5, 0, 0, -1);
        hits += r != 0;
        benchmark::DoNotOptimize(r);
        // The line walks from -4 to just past 4 in steps of 0.01 and starts over, staying inside
        // the grid's -5 to 5 while meeting different triangles.
        x = x > 4 ? -4 : x + 0.01;
    }
    state.counters["hits"] = hits / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_TEMPLATE(BM_Ray20000Triangles, true)->Name("BM_Ray20000Triangles/tree");
BENCHMARK_TEMPLATE(BM_Ray20000Triangles, false)->Name("BM_Ray20000Triangles/scan");

// kind 0: the player's box (1.5 x 3.5), 1: a sphere of radius 1, 2: the shadow's vertical line.
template <bool kTree>
void BM_Level(benchmark::State& state) {
    if (!LoadLevel()) {
        state.SkipWithError("the game's level is not built");
        return;
    }
    PlaceLevel();
    const Spots spots;
    const int kind = static_cast<int>(state.range(0));
    auto query = [&](const float* p) -> double {
        if (kind == 0)
            return kTree ? X_COLLISIONAABB(kLevel, 0, p[0], p[1], p[2], 1.5, 3.5)
                         : Scan::Box(kLevel, p[0], p[1], p[2], 1.5, 3.5);
        if (kind == 1)
            return kTree ? X_COLLISION(kLevel, 0, 1, p[0], p[1], p[2])
                         : Scan::Sphere(kLevel, 1, p[0], p[1], p[2]);
        return kTree ? X_COLLISIONRAY(kLevel, 0, p[0], p[1], p[2], 0, 1, 0)
                     : Scan::Ray(kLevel, p[0], p[1], p[2], 0, 1, 0);
    };
    double hits = 0;
    // Hits are counted before the timing, over the 1024 spots once, so the share doesn't depend on
    // how many iterations the library picks.
    for (std::size_t k = 0; k < 1024; ++k) hits += query(spots[k]) != 0;
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(query(spots[i++]));
    state.counters["hits"] = hits / 1024;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_TEMPLATE(BM_Level, true)
    ->Name("BM_Level/tree")
    ->ArgName("box0_sphere1_ray2")
    ->DenseRange(0, 2);
BENCHMARK_TEMPLATE(BM_Level, false)
    ->Name("BM_Level/scan")
    ->ArgName("box0_sphere1_ray2")
    ->DenseRange(0, 2);

}  // namespace
