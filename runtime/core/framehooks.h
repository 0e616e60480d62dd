// framehooks.h — the program frame's hooks: the work that SHOWSCREEN, the
// message pump and the file requester do for other modules, reached through one
// function per step instead of through those modules' headers.
//
// A module installs its steps where it defines its device or state (so a
// program that links the module has them from start-up); the frame decides
// when each step runs, so the order never depends on who installed first.
//
//   SHOWSCREEN      stamps the clock, RestartMusic, PollInput, flips (which
//                   pumps the messages), resets the 2D state, EndFrame3D
//   message pump    platform events, then ServiceSession (frames and waits)
//   file requester  HideForDialog, the dialog, ShowAfterDialog
#pragma once

namespace __TARNEX__ {

enum class FrameHook {
    RestartMusic,     // music that has played to its end starts again
    PollInput,        // keyboard poll and the input's new frame; Escape, left Alt + F4 end
    EndFrame3D,       // the 3D settings that last one frame end (X_MIPMAPPING)
    ServiceSession,   // the network session's traffic, with every message pump
    HideForDialog,    // the game window gives way to a system dialog
    ShowAfterDialog,  // and comes back in the display mode of the settings
    Count
};

using FrameHookFn = void (*)();

// Installs the function run at `hook` (null: nothing runs); returns the one it
// replaces, so that a caller can put it back.
FrameHookFn SetFrameHook(FrameHook hook, FrameHookFn fn);

// Runs the function installed at `hook`, if any.
void RunFrameHook(FrameHook hook);

}  // namespace __TARNEX__
