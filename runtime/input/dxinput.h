// dxinput.h — DXInput, the keyboard, the mouse and up to 10 joysticks.
//
//   CreateDInput          opens the devices (start-up, after the display mode)
//   GetKeyboardStatus     refreshes the key state from the device (DirectInput key numbers)
//   KeyIsDown             the key-down test every caller uses
//   GetKeyChar/Scan2Ascii the character of a newly pressed key / of a key
//   GetMouseData          buttons now, movement sampled once per frame
//   GetJoystickData       a joystick's state on the DirectInput scales
//   GetJoyName/GetNumJoysticks, AnyKey/AnyMouse
//
// The devices sit on the platform layer: the key state follows the window's
// key events, taken on every refresh without dispatching the window's other
// messages (so scripted input counts like a person's), the mouse is the
// window's relative motion, wheel and buttons, joysticks come from the
// platform's joystick source.
#pragma once

#include <cstdint>

namespace plat {
struct Joystick;
}

namespace __TARNEX__ {

constexpr int kMaxJoysticks = 10;
constexpr int kJoyNameSize = 522;  // instance name, ", ", product name

// DirectInput key numbers the run-time itself looks at.
enum : int {
    DIK_ESCAPE = 0x01,
    DIK_BACK = 0x0E,
    DIK_RETURN = 0x1C,
    DIK_LCONTROL = 0x1D,
    DIK_LSHIFT = 0x2A,
    DIK_RSHIFT = 0x36,
    DIK_LMENU = 0x38,
    DIK_CAPITAL = 0x3A,
    DIK_F4 = 0x3E,
    DIK_NUMLOCK = 0x45,
    DIK_NUMPADENTER = 0x9C,
    DIK_APPS = 0xDD
};

// The mouse record handed to callers.
struct DIMOUSEDATA {
    std::int16_t lb, rb, mb;  // buttons: non-zero while down
    std::int16_t x, y;        // movement of this frame
    std::int16_t wheel;       // -1, 0 or 1
};

// The DirectInput joystick state layout.
struct DIJOYSTATE {
    std::int32_t lX, lY, lZ;
    std::int32_t lRx, lRy, lRz;
    std::int32_t rglSlider[2];
    std::uint32_t rgdwPOV[4];     // hundredths of degrees clockwise from north
    std::uint8_t rgbButtons[32];  // bit 7 = down
};
static_assert(sizeof(DIJOYSTATE) == 80, "the DirectInput joystick state is 80 bytes");

constexpr std::uint32_t kPovCentred = 0xFFFFFFFFu;

// The state a missing joystick reads as: axes and buttons zero, every POV
// centred.
DIJOYSTATE EmptyJoyState();

class DXInput {
public:
    DXInput();
    virtual ~DXInput();

    int CreateDInput(void* window, void* instance, bool wantMouse);
    void GetKeyboardStatus();
    // Whether key k (a DirectInput number) is down: in the key state, or,
    // without the platform keyboard state, read from its scan code now.
    bool KeyIsDown(int k) const;
    int GetKeyChar();
    int Scan2Ascii(int k);
    void DXtoVK(bool hasKeyboard);
    bool GetMouseData(DIMOUSEDATA* record);
    bool GetJoystickData(DIJOYSTATE* state, int n);
    void GetJoyName(char* buffer, int n) const;
    int GetNumJoysticks() const { return m_joyCount; }
    bool AnyKey() { return GetKeyChar() != 0; }
    bool AnyMouse();

    // Set by every SHOWSCREEN; cleared by the first mouse read after it.
    void NewFrame() { m_newFrame = true; }

    // Members, in the device object's order. The DirectInput object, the
    // keyboard and the mouse are the platform's event source, keyboard state
    // and mouse capture: present or not.
    bool m_directInput = false;
    bool m_keyboard = false;
    bool m_mouse = false;
    plat::Joystick* m_joysticks[kMaxJoysticks] = {};
    char m_joyNames[kMaxJoysticks][kJoyNameSize] = {};
    void* m_window = nullptr;
    std::uint8_t m_keyState[256] = {};
    bool m_newFrame = true;
    std::int16_t m_lastMouseX = 0, m_lastMouseY = 0, m_lastMouseWheel = 0;
    std::int32_t m_joyCount = 0;
    // Without the platform keyboard state, the scan code each key number is
    // read from (0xFF: no key); with it, each number stands for itself.
    std::uint16_t m_keyTable[256] = {};

    // The last character GetKeyChar returned.
    static std::uint8_t lastpressed;

private:
    bool m_joystickSource = false;  // the platform's joystick source is started
};

extern DXInput* pDXin;

// The range and dead zone start-up gives a joystick's x and y axes: a raw
// platform reading (-32768 to 32767) on -32768 to 32768, with the inner 30 %
// reported as centre and the rest scaled to the whole range.
std::int32_t JoyAxisWithDeadZone(int raw);

}  // namespace __TARNEX__
