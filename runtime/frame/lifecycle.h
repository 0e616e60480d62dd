// lifecycle.h — the window procedure, for the platform and for tests.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace __TARNEX__ {

// Create, move, size and activate repaint; a close request (the close message
// or the system close command) destroys the window and ends the program;
// screen saver and monitor power-off are refused (0); the rest is default.
std::intptr_t __WndProc_(plat::Msg msg, std::uintptr_t param1, std::intptr_t param2);

}  // namespace __TARNEX__
