// The clock: SDL's performance counter, a replaceable source for tests, and
// the fixed-step clock of scripted runs.
#include <SDL.h>

#include <chrono>
#include <thread>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/script.h"

namespace plat {

namespace {

const Clock* g_clock = nullptr;

// Scripted clock: microseconds, advanced only by the run's own progress.
bool g_scriptClock = false;
double g_scriptMicros = 0;
std::uint64_t ScriptCounter() {
    return static_cast<std::uint64_t>(g_scriptMicros);
}
const Clock kScriptClock = {&ScriptCounter, 1000000};

}  // namespace

// A scripted run uses the scripted clock from the very first reading (the
// renderer reads the frequency during static construction).
void ChooseClock() {
    static bool chosen = false;
    if (chosen) return;
    chosen = true;
    if (ActiveScript()) {
        g_scriptClock = true;
        g_scriptMicros = 1000000.0;  // one virtual second after an arbitrary start
        g_clock = &kScriptClock;
    }
}

void AdvanceScriptClock(double ms) {
    if (g_scriptClock) g_scriptMicros += ms * 1000.0;
}

std::uint64_t Counter() {
    ChooseClock();
    return g_clock ? g_clock->counter() : SDL_GetPerformanceCounter();
}

std::uint64_t CounterFrequency() {
    ChooseClock();
    return g_clock ? g_clock->frequency : SDL_GetPerformanceFrequency();
}

std::uint32_t Milliseconds() {
    ChooseClock();
    if (g_clock) return static_cast<std::uint32_t>(g_clock->counter() * 1000 / g_clock->frequency);
    return SDL_GetTicks();
}

void SetClock(const Clock* clock) {
    ChooseClock();
    if (g_scriptClock && !clock) clock = &kScriptClock;
    g_clock = clock;
}

void Sleep(std::uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace plat
