// The input commands: thin conversions onto pDXin.
#include <tarnex/frame.h>
#include <tarnex/input.h>

#include <cstdint>

#include "gfx2d/opengliridel.h"
#include "input/dxinput.h"
#include "platform/platform.h"

namespace __TARNEX__ {

namespace {

// A command's number as an integer: truncated toward zero (NaN reads as 0).
long long Whole(double v) {
    if (!(v == v)) return 0;
    if (v >= 9.2e18) return 9200000000000000000LL;
    if (v <= -9.2e18) return -9200000000000000000LL;
    return static_cast<long long>(v);
}

// A fresh state of joystick n (its number cut to a signed byte).
DIJOYSTATE ReadJoystick(double n) {
    DIJOYSTATE s = EmptyJoyState();
    if (pDXin) pDXin->GetJoystickData(&s, static_cast<std::int8_t>(Whole(n)));
    return s;
}

// Waiting loops pump the window events (the device state follows them) and
// give the processor a rest between polls.
void WaitStep() {
    Iridel.WinMessages();
    plat::Sleep(1);
}

}  // namespace

// ---------------------------------------------------------------- keyboard

double KEY(double key) {
    if (!pDXin) return 0;
    pDXin->GetKeyboardStatus();
    return pDXin->KeyIsDown(static_cast<int>(Whole(key) & 0xFF)) ? 1 : 0;
}

WyStr INKEY_Str() {
    int c = pDXin ? pDXin->GetKeyChar() : 0;
    char text[2] = {static_cast<char>(c), '\0'};
    return WyStr(text);
}

double KEYWAIT() {
    if (!pDXin) return 0;
    while (!pDXin->AnyKey()) WaitStep();
    while (pDXin->AnyKey()) {
    }
    return 0;
}

// ---------------------------------------------------------------- mouse

double MOUSEAXIS(double axis) {
    if (!pDXin) return 0;
    DIMOUSEDATA m;
    pDXin->GetMouseData(&m);
    switch (Whole(axis)) {
        case 0:
            return m.x;
        case 1:
            return m.y;
        case 2:
            return m.wheel;
        case 3:
            return m.lb ? 1 : 0;
        case 4:
            return m.rb ? 1 : 0;
        case 5:
            return m.mb ? 1 : 0;
        default:
            return 0;
    }
}

void MOUSESTATE(double& x, double& y, double& b1, double& b2) {
    DIMOUSEDATA m = {};
    if (pDXin) pDXin->GetMouseData(&m);
    __g_mx += m.x;
    __g_my += m.y;
    if (__g_mx > Iridel.m_width) __g_mx = Iridel.m_width;
    if (__g_my > Iridel.m_height) __g_my = Iridel.m_height;
    if (__g_mx < 0) __g_mx = 0;
    if (__g_my < 0) __g_my = 0;
    b1 = m.lb ? 1 : 0;
    b2 = m.rb ? 1 : 0;
    x = __g_mx;
    y = __g_my;
}

void SETMOUSE(double x, double y) {
    __g_mx = x;
    __g_my = y;
}

double MOUSEWAIT() {
    if (!pDXin) return 0;
    // The device state changes only as events are pumped, so both waits pump.
    while (pDXin->AnyMouse()) WaitStep();
    while (!pDXin->AnyMouse()) {
        WaitStep();
        pDXin->GetKeyboardStatus();
        if (pDXin->KeyIsDown(DIK_ESCAPE)) __EndProgram();
    }
    return 0;
}

// ---------------------------------------------------------------- joysticks

void JOYSTATE(double& x, double& y, double& b1, double& b2) {
    DIJOYSTATE s = ReadJoystick(0);
    // -1 or 1 once the stick is beyond half its range (10000 is full deflection).
    auto direction = [](std::int32_t v) { return v > 5000 ? 1.0 : v < -5000 ? -1.0 : 0.0; };
    x = direction(s.lX);
    y = direction(s.lY);
    b1 = s.rgbButtons[0];
    b2 = s.rgbButtons[1];
}

double GETJOYX(double joystick) {
    return ReadJoystick(joystick).lX / 10000.0;
}
double GETJOYY(double joystick) {
    return ReadJoystick(joystick).lY / 10000.0;
}
double GETJOYZ(double joystick) {
    return ReadJoystick(joystick).lZ / 10000.0;
}

double GETDIGIX(double joystick) {
    std::uint32_t pov = ReadJoystick(joystick).rgdwPOV[0];
    return pov == 9000 ? 1 : pov == 27000 ? -1 : 0;
}

double GETDIGIY(double joystick) {
    std::uint32_t pov = ReadJoystick(joystick).rgdwPOV[0];
    return pov == 0 ? -1 : pov == 18000 ? 1 : 0;
}

double GETJOYBUTTON(double joystick, double button) {
    long long b = Whole(button);
    DIJOYSTATE s = ReadJoystick(joystick);
    return b < 0 || b >= 32 ? 0 : s.rgbButtons[b];
}

double GETNUMJOYSTICKS() {
    return pDXin ? pDXin->GetNumJoysticks() : 0;
}

WyStr GETJOYNAME_Str(double joystick) {
    char name[kJoyNameSize] = "";
    if (pDXin) pDXin->GetJoyName(name, static_cast<std::int8_t>(Whole(joystick)));
    return WyStr(name);
}

}  // namespace __TARNEX__
