// input.h — the keyboard, mouse and joystick commands.
//
// Key numbers are DirectInput key codes: 1 Escape, 2-11 the digit row,
// 28 Return, 29 left Ctrl, 57 Space, 200 Up, 203 Left, 205 Right, 208 Down ...
//
// Keyboard
//   KEY (k)               1 while key (k & 0xFF) is down, else 0
//   INKEY$ ()             the character of a newly pressed key, or ""
//   KEYWAIT ()            waits for a newly pressed character key
//   INPUT (var, x, y)     edits a string variable's text (or a number variable, from an
//                         empty text) on screen at (x, y), one key per frame, until Return
// Mouse (movement is sampled once per frame; buttons are read every time)
//   MOUSEAXIS (axis)      0 x move, 1 y move, 2 wheel (-1, 0, 1), 3-5 left, right, middle button
//   MOUSESTATE (x, y, b1, b2)  moves the position by this frame's movement, kept in
//                         0..width, 0..height; left and right button as 0 or 1
//   SETMOUSE (x, y)       sets the position, unclamped
//   MOUSEWAIT ()          waits for a click; Escape ends the program
// Joysticks (number 0 to 9; a missing one reads as centred and released)
//   JOYSTATE (x, y, b1, b2)   joystick 0: -1, 0 or 1 per axis (beyond half way), buttons 1, 2
//   GETJOYX (n)           the x axis, -1.0 to 1.0
//   GETJOYY (n)           the y axis, -1.0 to 1.0
//   GETJOYZ (n)           the z axis, -1.0 to 1.0
//   GETDIGIX (n)          the first hat's x: 1 east, -1 west, else 0
//   GETDIGIY (n)          the first hat's y: -1 north, 1 south, else 0
//   GETJOYBUTTON (n, b)   button b (0 to 31): its raw byte, 0 when up
//   GETNUMJOYSTICKS ()    the number of joysticks found at start-up
//   GETJOYNAME$ (n)       "instance, product", or "" for a joystick that is not there
#pragma once

#include <tarnex/wystr.h>

namespace __TARNEX__ {

double KEY(double key);
WyStr INKEY_Str();
double KEYWAIT();
void INPUT(WyStr& text, double x, double y);
void INPUT(double& number, double x, double y);

double MOUSEAXIS(double axis);
void MOUSESTATE(double& x, double& y, double& b1, double& b2);
void SETMOUSE(double x, double y);
double MOUSEWAIT();

void JOYSTATE(double& x, double& y, double& b1, double& b2);
double GETJOYX(double joystick);
double GETJOYY(double joystick);
double GETJOYZ(double joystick);
double GETDIGIX(double joystick);
double GETDIGIY(double joystick);
double GETJOYBUTTON(double joystick, double button);
double GETNUMJOYSTICKS();
WyStr GETJOYNAME_Str(double joystick);

}  // namespace __TARNEX__
