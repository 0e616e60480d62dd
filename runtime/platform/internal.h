// internal.h — what the platform's own files share; nothing outside
// runtime/platform includes this.
#pragma once

#include <cstdint>

namespace plat {

// The scripted clock: active when a script runs; advanced by the event pump
// and the frame end.
void AdvanceScriptClock(double ms);
bool ScriptClockActive();
void StartScriptClock();

}  // namespace plat
