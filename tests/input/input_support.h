// Helpers of the input tests: a real window, and events put into the
// platform's queue the way the window system delivers them.
#pragma once

namespace input_test {

// Opens a shown 320 x 240 window with its context; false when there is no
// display (the caller skips).
bool OpenWindow();
void CloseWindow();

// Queue events; the next plat::PumpEvents() delivers them.
void PushKey(int scancode, bool down);
void PushMotion(int dx, int dy);
void PushWheel(int steps);                  // positive: away from the user
void PushButton(int sdlButton, bool down);  // 1 left, 2 middle, 3 right

}  // namespace input_test
