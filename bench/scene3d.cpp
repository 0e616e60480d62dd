// Frame cost of drawing meshes and the rate of collision queries. Drawing
// needs a display (run under Xvfb); the queries do not.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <tarnex/gfx3d.h>

#include <cmath>

#include "gfx2d/opengliridel.h"
#include "gfx3d/iridel3d.h"
#include "gl/gl.h"
#include "platform/platform.h"

using namespace __TARNEX__;

namespace {

// Times drawing and collision queries on generated wavy grids with Google Benchmark. Each
// benchmark rebuilds its mesh slot through Grid before the timed loop, so construction is not
// measured. The drawing cases first call Window, which sets up one shared window and context, and
// then start each timed frame with Scene. The collision cases skip Window and set only a camera.
constexpr int kBig = 1, kCharacter = 2;

bool Window() {
    // 0 means not tried, 1 ready, -1 failed. It is set to -1 before the attempt, so a failure is
    // remembered and later benchmarks skip at once.
    static int state = 0;
    if (state == 0) {
        setenv("TARNEX_UNATTENDED", "1", 1);
        state = -1;
        if (getenv("DISPLAY") && plat::CreateWindow("bench", 0, 0, 640, 480)) {
            static char window = 0;
            Iridel.Init(&window, 640, 480, 0, 0);
            state = Iridel.m_context ? 1 : -1;
        }
    }
    return state == 1;
}

// A wavy grid of rows x cols cells, two triangles each, in strips.
void Grid(MeshObjectX& m, int rows, int cols, int frames) {
    // The library may run a benchmark function several times, so old frames must go first or they
    // would pile up in the slot.
    m.Clear(true);
    for (int k = 0; k < frames; ++k) {
        POLY_FRAME f;
        for (int j = 0; j < rows; ++j) {
            // The marker starts a new strip for each row. With 100 columns, 202 vertices follow it
            // and give 200 triangles, so 100 rows make 20000.
            f.m_nodes.Add(MakeNode(0, 0, 0, 0, 0, kMarkerStrip));
            for (int i = 0; i <= cols; ++i)
                for (int e = 0; e < 2; ++e) {
                    const float x = i * 10.0f / cols - 5, y = (j + e) * 10.0f / rows - 5;
                    f.m_nodes.Add(
                        MakeNode(x, y, 0.5f * std::sin(x + y + k), x / 10, y / 10, 0x40C0FF));
                }
        }
        m.m_frames.Add(std::move(f));
    }
    m.Compress();
    m.AutoNormalsAfterCompression(true, true, false);
    m.CalcMaxRadius();
}

void Scene() {
    X_MAKE3D(1, 100, 45);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    X_CAMERA(0, -8, 12, 0, 0, 0);
}

void BM_DrawObj20000Triangles(benchmark::State& state) {
    if (!Window()) return state.SkipWithError("no display");
    Grid(iridel3D.m_meshes[kBig], 100, 100, 1);
    for (auto _ : state) {
        Scene();
        X_DRAWOBJ(kBig, 0);
        // Waits for the queued GL work to complete, so the measured time includes rendering and
        // not just issuing commands.
        glFinish();
    }
}
BENCHMARK(BM_DrawObj20000Triangles)->Unit(benchmark::kMillisecond);

void BM_DrawAnim2000TrianglesBlended(benchmark::State& state) {
    if (!Window()) return state.SkipWithError("no display");
    Grid(iridel3D.m_meshes[kCharacter], 20, 50, 4);
    const bool cel = state.range(0) != 0;
    double time = 0;
    for (auto _ : state) {
        Scene();
        X_CULLMODE(1);
        X_SPOT_LT(cel ? -2 : -1, 0, 0, 0, 10, 0, 0, 0, cel ? 180 : 0);
        X_DRAWANIM(kCharacter, 0, 3, time, 1);
        // Wraps below 1, so successive frames sample different blend positions, about 77 to a
        // cycle.
        time = std::fmod(time + 0.013, 1.0);
        glFinish();
    }
    X_SPOT_LT(-1, 0, 0, 0, 0, 0, 0, 0, 0);
    state.SetLabel(cel ? "cel shading with outline" : "plain");
}
BENCHMARK(BM_DrawAnim2000TrianglesBlended)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CollisionRay20000Triangles(benchmark::State& state) {
    Grid(iridel3D.m_meshes[kBig], 100, 100, 1);
    X_CAMERA(0, 0, 10, 0, 0, 0);
    double x = -4;
    for (auto _ : state) {
        benchmark::DoNotOptimize(X_COLLISIONRAY(kBig, 0, x, 0.3, 5, 0, 0, -1));
        // Sweeps from -4 to just past 4, inside the grid's -5 to 5, so queries meet different
        // triangles.
        x = x > 4 ? -4 : x + 0.01;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CollisionRay20000Triangles);

void BM_CollisionAABB20000Triangles(benchmark::State& state) {
    Grid(iridel3D.m_meshes[kBig], 100, 100, 1);
    X_CAMERA(0, 0, 10, 0, 0, 0);
    const double z = state.range(0) ? 0 : 3;  // 1: hits early; 0: no triangle overlaps
    double x = -4;
    for (auto _ : state) {
        benchmark::DoNotOptimize(X_COLLISIONAABB(kBig, 0, x, 0.3, z, 0.5, 0.5));
        x = x > 4 ? -4 : x + 0.01;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CollisionAABB20000Triangles)->Arg(0)->Arg(1);

}  // namespace
