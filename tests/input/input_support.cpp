/*
 * Opens the real window the input tests need and builds SDL events by hand for its queue. Each
 * Push function starts from a zeroed event, fills in the fields for its kind and queues it.
 * Nothing reaches the input code until the platform pumps its events, so a test can queue several
 * changes for one frame.
 */
#include "input_support.h"

#include <SDL.h>
#include <stdlib.h>

#include "platform/platform.h"
#include "support/platform_compat.h"

namespace input_test {

bool OpenWindow() {
    setenv("TARNEX_UNATTENDED", "1", 1);
    if (!getenv("DISPLAY")) return false;
    if (!plat::CreateWindow("input test", 0, 0, 320, 240)) return false;
    plat::ShowWindow();
    plat::PumpEvents();
    return true;
}

void CloseWindow() {
    plat::DestroyWindow();
}

namespace {

// A cleared event of the type, as the window system would queue it.
SDL_Event Event(Uint32 type) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    return e;
}

}  // namespace

void PushKey(int scancode, bool down) {
    SDL_Event e = Event(down ? SDL_KEYDOWN : SDL_KEYUP);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    // The key code follows from the scancode through the current keyboard layout.
    e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
    SDL_PushEvent(&e);
}

void PushMotion(int dx, int dy) {
    SDL_Event e = Event(SDL_MOUSEMOTION);
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    // SDL copies the event into its queue, so a local is enough.
    SDL_PushEvent(&e);
}

void PushWheel(int steps) {
    SDL_Event e = Event(SDL_MOUSEWHEEL);
    e.wheel.y = steps;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

void PushButton(int sdlButton, bool down) {
    SDL_Event e = Event(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
    e.button.button = static_cast<Uint8>(sdlButton);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

}  // namespace input_test
