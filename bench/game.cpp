// Pokkel3D's frames as the built game runs them, on its real level and
// assets: one scripted run of kFrames frames from the start (walking, a turn,
// jumps, a long walk with the jump key held), as the physics alone
// (PlayerControl after the 3D set-up of the world queries) and as whole frames
// (with DrawObjects: the orbit camera, the scene, the shadows, the status
// line; the GL work finished, no SHOWSCREEN). Needs a display (xvfb-run).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "gfx2d/opengliridel.h"
#include "gl/gl.h"
#include "platform/platform.h"
#include "pokkel3d.h"

using namespace __TARNEX__;

namespace {

constexpr int kFrames = 150;
constexpr double kFrameMs = 33.333;  // the scripted runs' frame time

// The window, the renderer and the game's assets, once.
bool Open() {
    static int state = 0;  // 0 not tried, 1 open, -1 impossible
    if (state == 0) {
        setenv("TARNEX_UNATTENDED", "1", 1);
        state = -1;
        if (getenv("DISPLAY") && plat::CreateWindow("bench", 0, 0, 640, 480)) {
            plat::ShowWindow();
            static char window = 0;
            Iridel.Init(&window, 640, 480, 0, 0);
            if (Iridel.m_context && SETCURRENTDIR(POKKEL3D_DIR)) {
                LoadObjects();
                state = 1;
            }
        }
    }
    return state == 1;
}

// The state of the game's start-up, as its main program leaves it before the
// frame loop (the tables dimensioned afresh, so a run starts from zero).
void Start() {
    g_max_jump_vel = kJumpVelocity;
    ang = c_friction = c_water = g_anim = dist = 0;
    DIM(ply_typ, 1, 4);
    DIM(ply_pos, 1, 5);
    DIM(ply_vel, 1, 3);
    DIM(anims, 5, 2);
    const double frames[5][2] = {{8, 8}, {0, 8}, {8, 9}, {10, 14}, {15, 16}};
    for (int row = 0; row < 5; ++row) {
        anims(row, 0) = frames[row][0];
        anims(row, 1) = frames[row][1];
    }
    DIM(cam_pos, 4);
    screen_x = 640;
    screen_y = 480;
    LoadLevel(0);
    SETMOUSE(320, 200);  // the pointer DrawObjects turns the camera by
}

// The pad of frame f: forward all along, left for a while, two short jumps,
// then the jump key held.
void Pad(int f, double& x, double& y, double& jump) {
    x = f >= 30 && f < 45 ? -1 : 0;
    y = -1;
    jump = (f >= 50 && f < 55) || (f >= 75 && f < 78) || f >= 110 ? 1 : 0;
}

void Frame(int f, bool draw) {
    double x, y, jump;
    Pad(f, x, y, jump);
    if (draw) FILLRECT(0, 0, screen_x, screen_y, 16744576);
    X_MAKE3D(0.1, 100, 45);
    X_CAMERA(0, 0, 0, 1, 1, 1);
    PlayerControl(kFrameMs, x, y, jump);
    if (draw) DrawObjects();
}

void BM_GamePhysics(benchmark::State& state) {
    if (!Open()) return state.SkipWithError("needs a display (xvfb-run) and the game's assets");
    for (auto _ : state) {
        Start();
        for (int f = 0; f < kFrames; ++f) Frame(f, false);
        benchmark::DoNotOptimize(ply_pos(0, 0));
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_GamePhysics)->Unit(benchmark::kMillisecond);

void BM_GameFrames(benchmark::State& state) {
    if (!Open()) return state.SkipWithError("needs a display (xvfb-run) and the game's assets");
    for (auto _ : state) {
        Start();
        for (int f = 0; f < kFrames; ++f) Frame(f, true);
        glFinish();
        benchmark::DoNotOptimize(ply_pos(0, 0));
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_GameFrames)->Unit(benchmark::kMillisecond);

}  // namespace
