// The program frame's hot paths: string operators, the random generator,
// array access, and one SHOWSCREEN at the limiter's shortest interval.
#include <benchmark/benchmark.h>
#include <tarnex/tarnex.h>

#include <cstdlib>

#include "gfx2d/opengliridel.h"
#include "platform/platform.h"

using namespace __TARNEX__;

// Runs commands that a program calls frame after frame, each alone in a timed loop, with results
// handed to DoNotOptimize so the work isn't dropped. The two SHOWSCREEN rows share one window:
// BM_ShowScreen makes it and the unlimited row only uses it, so the order in which they are
// registered matters.
static void BM_WyStrConcat(benchmark::State& state) {
    WyStr a("speed: "), b("units");
    for (auto _ : state) {
        WyStr r = a + 12.5 + b;
        benchmark::DoNotOptimize(r.c_str());
    }
}
BENCHMARK(BM_WyStrConcat);

static void BM_WyStrCompare(benchmark::State& state) {
    // Only the last letter's case differs, so a compare from the left meets no early difference.
    WyStr a("walking"), b("walkinG");
    for (auto _ : state) {
        WyStr r = a == b;
        benchmark::DoNotOptimize(r.c_str());
    }
}
BENCHMARK(BM_WyStrCompare);

static void BM_RND(benchmark::State& state) {
    Hksrand(1);
    for (auto _ : state) benchmark::DoNotOptimize(RND(100));
}
BENCHMARK(BM_RND);

static void BM_DimAndAccess(benchmark::State& state) {
    WyIntArray a;
    for (auto _ : state) {
        DIM(a, 64, 64);
        double sum = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) sum += a(x, y) += x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 64 * 64);
}
BENCHMARK(BM_DimAndAccess);

static void BM_ShowScreen(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display (xvfb-run)");
        return;
    }
    setenv("TARNEX_UNATTENDED", "1", 1);
    static char window;
    // The library may run this function several times in one process; window and renderer are set
    // up just the first time.
    if (!plat::HasWindow()) {
        plat::CreateWindow("bench", 0, 0, 640, 480);
        plat::ShowWindow();
        Iridel.Init(&window, 640, 480, 0, 0);
    }
    Iridel.SetMaxFPS(0);  // the shortest interval: 2 ms
    for (auto _ : state) SHOWSCREEN();
}
BENCHMARK(BM_ShowScreen)->Unit(benchmark::kMillisecond);

static void BM_ShowScreenUnlimited(benchmark::State& state) {
    // A filter that leaves out BM_ShowScreen ends here with a message.
    if (!plat::HasWindow()) {
        state.SkipWithError("needs BM_ShowScreen's window");
        return;
    }
    Iridel.SetMaxFPS(65535);  // what the game's setting of -1 asks for
    for (auto _ : state) SHOWSCREEN();
}
BENCHMARK(BM_ShowScreenUnlimited)->Unit(benchmark::kMillisecond);
