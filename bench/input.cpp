// The cost of one KEY: the key state refreshed from the window system on
// every call, against reading the state the last event pump left (what a
// call cost when only frames pumped). Needs a display (run under Xvfb).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <tarnex/input.h>

#include "input/dxinput.h"
#include "input/keytable.h"
#include "platform/platform.h"

using namespace __TARNEX__;

namespace {

bool Keyboard() {
    static int state = 0;
    if (state == 0) {
        setenv("TARNEX_UNATTENDED", "1", 1);
        state = -1;
        if (getenv("DISPLAY") && plat::CreateWindow("bench", 0, 0, 320, 240)) {
            static char window = 0;
            pDXin = new DXInput;
            pDXin->CreateDInput(&window, nullptr, false);
            state = 1;
        }
    }
    return state == 1;
}

void BM_KeyLive(benchmark::State& state) {
    if (!Keyboard()) return state.SkipWithError("no display");
    for (auto _ : state) benchmark::DoNotOptimize(KEY(57));
}
BENCHMARK(BM_KeyLive);

// The key table read from the pumped state alone.
void BM_KeyPumpedState(benchmark::State& state) {
    if (!Keyboard()) return state.SkipWithError("no display");
    for (auto _ : state) {
        int down = 0;
        for (std::size_t i = 0; i < kKeyTableSize; ++i)
            down += plat::KeyDown(kKeyTable[i].scancode);
        benchmark::DoNotOptimize(down);
    }
}
BENCHMARK(BM_KeyPumpedState);

}  // namespace
