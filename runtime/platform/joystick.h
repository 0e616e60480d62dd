// joystick.h — game controllers, for the input devices.
//
// Joysticks come from SDL's joystick subsystem, which works with or without
// the window. Readings are raw: axes -32768 to 32767, hats as direction bits,
// buttons down or up. The input module applies ranges and dead zones.
// Virtual joysticks stand in for real ones in tests.
#pragma once

namespace plat {

struct Joystick;  // an opened joystick

constexpr int kJoyMaxAxes = 8, kJoyMaxHats = 4, kJoyMaxButtons = 32;
// Hat direction bits; 0 is centred.
enum : unsigned { kHatUp = 1, kHatRight = 2, kHatDown = 4, kHatLeft = 8 };

struct JoystickReading {
    int axes[kJoyMaxAxes];       // 0 for axes the device lacks
    unsigned hats[kJoyMaxHats];  // 0 for hats the device lacks
    int numHats;
    bool buttons[kJoyMaxButtons];
};

// Starts the joystick source (counted: each call wants a QuitJoysticks).
// False when the platform has none.
bool InitJoysticks();
void QuitJoysticks();
// Number of joysticks attached now (0 without the source).
int NumJoysticks();
// Opens joystick index (0 to NumJoysticks() - 1); null on failure. Opening the
// same device twice gives two handles on it; each is closed on its own.
Joystick* OpenJoystick(int index);
void CloseJoystick(Joystick* joystick);
// The device's name ("" when it has none).
const char* JoystickName(Joystick* joystick);
// Brings every opened joystick's state up to date and reads this one into
// out. False (and out all zero) when the device is gone.
bool ReadJoystick(Joystick* joystick, JoystickReading* out);

// ---- tests
// Attaches a virtual joystick with the given name and counts of axes, buttons
// and hats; returns its device index, or -1.
int AttachVirtualJoystick(const char* name, int axes, int buttons, int hats);
// Detaches the virtual joystick of that device index.
bool DetachVirtualJoystick(int index);
// Sets a virtual joystick's axis (-32768 to 32767), button or hat (direction
// bits), through a handle on it; seen by the next ReadJoystick.
bool SetVirtualAxis(Joystick* joystick, int axis, int value);
bool SetVirtualButton(Joystick* joystick, int button, bool down);
bool SetVirtualHat(Joystick* joystick, int hat, unsigned directions);

}  // namespace plat
