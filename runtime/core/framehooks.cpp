// The program frame's hooks: one function slot per step.
#include "core/framehooks.h"

namespace __TARNEX__ {

namespace {
// Constant-initialised, so modules may install their steps from their own
// static initialisers in any order.
FrameHookFn g_hooks[static_cast<int>(FrameHook::Count)] = {};
}  // namespace

FrameHookFn SetFrameHook(FrameHook hook, FrameHookFn fn) {
    FrameHookFn& slot = g_hooks[static_cast<int>(hook)];
    FrameHookFn before = slot;
    slot = fn;
    return before;
}

void RunFrameHook(FrameHook hook) {
    if (FrameHookFn fn = g_hooks[static_cast<int>(hook)]) fn();
}

}  // namespace __TARNEX__
