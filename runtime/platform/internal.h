// internal.h — what the platform's own files share; nothing outside
// runtime/platform includes this.
#pragma once

namespace plat {

// The scripted clock: taken on the clock's first use when a script runs
// (later calls do nothing); in a scripted run, advanced by the event pump and
// the frame end.
void ChooseClock();
void AdvanceScriptClock(double ms);

// Windows files only: true when path's owner is the user this process runs as.
bool OwnedByCurrentUser(const char* path);

}  // namespace plat
