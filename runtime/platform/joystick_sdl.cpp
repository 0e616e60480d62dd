// Joysticks on SDL2.
#include <SDL.h>

#include <cstring>

#include "platform/joystick.h"

namespace plat {

// Polls game controllers through SDL's joystick subsystem, and attaches and drives virtual ones.
// An opened device is a small heap object around SDL's handle, made on opening and deleted on
// closing. Counting, opening and reading first ask whether the subsystem is up and otherwise give
// an empty result. A reading has SDL update its devices first, which is when values set on a
// virtual joystick show up.
struct Joystick {
    SDL_Joystick* sdl;
};

bool InitJoysticks() {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
    // Readers poll the devices themselves; no joystick events pile up in the queue.
    SDL_JoystickEventState(SDL_IGNORE);
    return true;
}

void QuitJoysticks() {
    if (SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

int NumJoysticks() {
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return 0;
    int n = SDL_NumJoysticks();
    return n > 0 ? n : 0;
}

Joystick* OpenJoystick(int index) {
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return nullptr;
    SDL_Joystick* j = SDL_JoystickOpen(index);
    if (!j) return nullptr;
    return new Joystick{j};
}

void CloseJoystick(Joystick* joystick) {
    if (!joystick) return;
    // SDL closes its joysticks itself when the subsystem shuts down; after that only the wrapper
    // is left to free.
    if (SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_JoystickClose(joystick->sdl);
    delete joystick;
}

const char* JoystickName(Joystick* joystick) {
    const char* name = joystick ? SDL_JoystickName(joystick->sdl) : nullptr;
    return name ? name : "";
}

bool ReadJoystick(Joystick* joystick, JoystickReading* out) {
    // Cleared before the checks, so a false return leaves zeros, as do slots beyond what the
    // device has.
    std::memset(out, 0, sizeof *out);
    if (!joystick || !SDL_WasInit(SDL_INIT_JOYSTICK)) return false;
    SDL_JoystickUpdate();
    SDL_Joystick* j = joystick->sdl;
    if (!SDL_JoystickGetAttached(j)) return false;
    int axes = SDL_JoystickNumAxes(j), hats = SDL_JoystickNumHats(j),
        buttons = SDL_JoystickNumButtons(j);
    for (int i = 0; i < axes && i < kJoyMaxAxes; ++i) out->axes[i] = SDL_JoystickGetAxis(j, i);
    for (int i = 0; i < hats && i < kJoyMaxHats; ++i) out->hats[i] = SDL_JoystickGetHat(j, i);
    // Kept within 0 to kJoyMaxHats: 6 hats are reported as 4, and a negative error result as 0.
    out->numHats = hats < kJoyMaxHats ? (hats > 0 ? hats : 0) : kJoyMaxHats;
    for (int i = 0; i < buttons && i < kJoyMaxButtons; ++i)
        out->buttons[i] = SDL_JoystickGetButton(j, i) != 0;
    return true;
}

int AttachVirtualJoystick(const char* name, int axes, int buttons, int hats) {
    // Brings the subsystem up if it is not running. SDL counts this start like any other, so it
    // needs a quit of its own.
    if (!SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return -1;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = static_cast<Uint16>(axes);
    desc.nbuttons = static_cast<Uint16>(buttons);
    desc.nhats = static_cast<Uint16>(hats);
    desc.name = name;
    return SDL_JoystickAttachVirtualEx(&desc);
}

bool DetachVirtualJoystick(int index) {
    return SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_JoystickDetachVirtual(index) == 0;
}

bool SetVirtualAxis(Joystick* joystick, int axis, int value) {
    // Clamped before the narrowing to 16 bits, where 40000 would turn into -25536; it becomes
    // 32767 instead.
    if (value < -32768) value = -32768;
    if (value > 32767) value = 32767;
    return joystick &&
           SDL_JoystickSetVirtualAxis(joystick->sdl, axis, static_cast<Sint16>(value)) == 0;
}

bool SetVirtualButton(Joystick* joystick, int button, bool down) {
    return joystick && SDL_JoystickSetVirtualButton(joystick->sdl, button,
                                                    down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

bool SetVirtualHat(Joystick* joystick, int hat, unsigned directions) {
    return joystick &&
           SDL_JoystickSetVirtualHat(joystick->sdl, hat, static_cast<Uint8>(directions)) == 0;
}

}  // namespace plat
