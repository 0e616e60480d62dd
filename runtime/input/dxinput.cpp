// DXInput: the keyboard, mouse and joystick devices on the platform layer.
#include "input/dxinput.h"

#include <tarnex/frame.h>

#include <cstdio>
#include <cstring>

#include "core/framehooks.h"
#include "input/keytable.h"
#include "platform/joystick.h"
#include "platform/platform.h"

namespace __TARNEX__ {

DXInput* pDXin = nullptr;

namespace {

// SHOWSCREEN's input step: the keyboard poll and the input's new frame;
// Escape or left Alt + F4 end the run.
void PollInputStep() {
    if (!pDXin) return;
    pDXin->GetKeyboardStatus();
    pDXin->NewFrame();
    if (pDXin->KeyIsDown(DIK_ESCAPE) || (pDXin->KeyIsDown(DIK_LMENU) && pDXin->KeyIsDown(DIK_F4))) {
        __Error(kErrorEnded);
        __EndProgram();
    }
}

// Installed at start-up in every program that links the input.
[[maybe_unused]] const bool kPollInputInstalled =
    (SetFrameHook(FrameHook::PollInput, &PollInputStep), true);

}  // namespace
std::uint8_t DXInput::lastpressed = 0;

namespace {

constexpr std::uint16_t kNoKey = 0xFF;
constexpr std::int32_t kAxisMax = 32768;                     // the set range: -32768 to 32768
constexpr std::int32_t kDeadZone = kAxisMax * 3000 / 10000;  // 30 %
constexpr std::int32_t kAxisClamp = 24000;

std::int32_t Clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

std::int16_t To16(int v) {
    return static_cast<std::int16_t>(Clamp(v, -32768, 32767));
}

// A hat's direction bits as a POV direction in hundredths of degrees.
std::uint32_t PovOfHat(unsigned bits) {
    switch (bits) {
        case plat::kHatUp:
            return 0;
        case plat::kHatUp | plat::kHatRight:
            return 4500;
        case plat::kHatRight:
            return 9000;
        case plat::kHatDown | plat::kHatRight:
            return 13500;
        case plat::kHatDown:
            return 18000;
        case plat::kHatDown | plat::kHatLeft:
            return 22500;
        case plat::kHatLeft:
            return 27000;
        case plat::kHatUp | plat::kHatLeft:
            return 31500;
        default:
            return kPovCentred;
    }
}

// The joystick's name: its instance name, ", " and its product name. The
// platform knows one name for both; each part is cut to what a name place holds.
void JoystickNameInto(char* out, const char* name) {
    std::snprintf(out, kJoyNameSize, "%.259s, %.259s", name, name);
}

}  // namespace

DIJOYSTATE EmptyJoyState() {
    DIJOYSTATE s;
    std::memset(&s, 0, sizeof s);
    for (std::uint32_t& pov : s.rgdwPOV) pov = kPovCentred;
    return s;
}

std::int32_t JoyAxisWithDeadZone(int raw) {
    std::int32_t v = raw >= 32767 ? kAxisMax : Clamp(raw, -kAxisMax, kAxisMax);
    std::int32_t mag = v < 0 ? -v : v;
    if (mag <= kDeadZone) return 0;
    std::int32_t scaled = static_cast<std::int32_t>(static_cast<std::int64_t>(mag - kDeadZone) *
                                                    kAxisMax / (kAxisMax - kDeadZone));
    return v < 0 ? -scaled : scaled;
}

DXInput::DXInput() = default;

DXInput::~DXInput() {
    if (m_mouse) plat::CaptureMouse(false);
    m_keyboard = m_mouse = false;
    for (plat::Joystick*& j : m_joysticks) {
        plat::CloseJoystick(j);
        j = nullptr;
    }
    if (m_joystickSource) plat::QuitJoysticks();
    m_directInput = false;
}

int DXInput::CreateDInput(void* window, void* /*instance*/, bool wantMouse) {
    // The platform's event source stands for DirectInput: it exists with the window.
    m_directInput = window != nullptr && plat::HasWindow();
    if (!m_directInput) {
        LogLine("No DX_Input");
        DXtoVK(false);
    } else {
        m_window = window;
        // The window's key events are the keyboard; they reach it whenever it
        // has the focus, so acquiring it cannot fail here.
        m_keyboard = true;
        DXtoVK(true);
        if (wantMouse) {
            m_mouse = true;
            // Without the capture the window's ordinary motion events still
            // give the movement.
            if (!plat::CaptureMouse(true)) LogLine("No DX_Mouse");
        }
    }

    // Joysticks come from the platform's joystick source, window or not.
    m_joystickSource = plat::InitJoysticks();
    int attached = plat::NumJoysticks();
    for (int i = 0; i < attached; ++i) {
        plat::Joystick* j = plat::OpenJoystick(i);
        if (!j) continue;
        if (m_joyCount == kMaxJoysticks) {  // the eleventh and later are ignored
            plat::CloseJoystick(j);
            break;
        }
        m_joysticks[m_joyCount] = j;
        if (m_directInput)
            JoystickNameInto(m_joyNames[m_joyCount], plat::JoystickName(j));
        else  // without it a joystick is known by its product name alone
            std::snprintf(m_joyNames[m_joyCount], kJoyNameSize, "%.259s", plat::JoystickName(j));
        ++m_joyCount;
    }
    return m_directInput ? 0 : -1;
}

void DXInput::DXtoVK(bool hasKeyboard) {
    if (hasKeyboard) {
        for (int k = 0; k < 255; ++k) m_keyTable[k] = static_cast<std::uint16_t>(k);
        m_keyTable[255] = kNoKey;
        return;
    }
    m_keyboard = false;
    for (std::uint16_t& e : m_keyTable) e = kNoKey;
    for (int k = 1; k < 255; ++k)
        if (int sc = ScancodeFromDik(k)) m_keyTable[k] = static_cast<std::uint16_t>(sc);
}

void DXInput::GetKeyboardStatus() {
    std::memset(m_keyState, 0, sizeof m_keyState);
    // Without the keyboard state KeyIsDown reads each key as it is asked for,
    // so there is nothing to gather here.
    if (!m_keyboard) return;
    // The device's state now, not as of the last frame: a program may poll
    // the keys in a loop that presents no frame.
    plat::RefreshKeys();
    for (std::size_t i = 0; i < kKeyTableSize; ++i)
        if (plat::KeyDown(kKeyTable[i].scancode)) m_keyState[kKeyTable[i].dik] = 0x80;
}

bool DXInput::KeyIsDown(int k) const {
    if (k < 0 || k > 255) return false;
    if (m_keyboard) return (m_keyState[k] & 0x80) != 0;
    return m_keyTable[k] != kNoKey && plat::AsyncKeyDown(m_keyTable[k]);
}

int DXInput::Scan2Ascii(int k) {
    switch (k) {
        case DIK_RSHIFT:
        case DIK_LCONTROL:
        case DIK_LSHIFT:
        case DIK_NUMLOCK:
        case DIK_LMENU:
        case DIK_CAPITAL:
        case DIK_APPS:
            return 0;
        case DIK_RETURN:
        case DIK_NUMPADENTER:
            return 10;
        case DIK_BACK:
            return 8;
        default:
            break;
    }
    int sc = ScancodeFromDik(k);
    if (!sc) return 0;
    bool shift = KeyIsDown(DIK_LSHIFT) || KeyIsDown(DIK_RSHIFT);
    int c = plat::KeyCharacter(sc, shift);
    // Delete (0x7F) is a key of the layout, not text.
    if (c <= 0 || c >= 0x7F) return 0;
    if (c < 0x20 && c != 8 && c != 10) return 0;
    return c;
}

int DXInput::GetKeyChar() {
    GetKeyboardStatus();
    int c = 0;
    for (int k = 0; k < 255; ++k) {
        if (!KeyIsDown(k)) continue;
        c = Scan2Ascii(k);
        if (!c) continue;
        bool shift = KeyIsDown(DIK_LSHIFT) || KeyIsDown(DIK_RSHIFT);
        if (shift && c >= 'a' && c <= 'z') c -= 'a' - 'A';
        break;
    }
    if (c == lastpressed) return 0;
    lastpressed = static_cast<std::uint8_t>(c);
    return c;
}

bool DXInput::GetMouseData(DIMOUSEDATA* record) {
    std::memset(record, 0, sizeof *record);
    if (m_newFrame) {
        m_newFrame = false;
        int dx, dy, wheel;
        plat::TakeMouseMotion(&dx, &dy, &wheel);
        m_lastMouseX = To16(dx);
        m_lastMouseY = To16(dy);
        // Only the mouse device reports the wheel; the cursor alone has none.
        m_lastMouseWheel = !m_mouse ? 0 : wheel > 0 ? 1 : wheel < 0 ? -1 : 0;
    }
    record->x = m_lastMouseX;
    record->y = m_lastMouseY;
    record->wheel = m_lastMouseWheel;
    record->lb = plat::MouseButtonDown(0) ? 0x80 : 0;
    record->rb = plat::MouseButtonDown(1) ? 0x80 : 0;
    record->mb = plat::MouseButtonDown(2) ? 0x80 : 0;
    return true;
}

bool DXInput::AnyMouse() {
    DIMOUSEDATA m;
    GetMouseData(&m);
    return m.lb || m.rb || m.mb;
}

bool DXInput::GetJoystickData(DIJOYSTATE* state, int n) {
    *state = EmptyJoyState();
    if (n < 0 || n >= kMaxJoysticks || !m_joysticks[n]) return false;
    // Without the event source only the first two joysticks can be read.
    if (!m_directInput && n > 1) return false;
    plat::JoystickReading r;
    if (!plat::ReadJoystick(m_joysticks[n], &r)) return true;  // unplugged: reads as at rest
    state->lX = JoyAxisWithDeadZone(r.axes[0]);
    state->lY = JoyAxisWithDeadZone(r.axes[1]);
    state->lZ = r.axes[2];  // z keeps the device's own range and dead zone
    state->lRx = r.axes[3];
    state->lRy = r.axes[4];
    state->lRz = r.axes[5];
    state->rglSlider[0] = r.axes[6];
    state->rglSlider[1] = r.axes[7];
    for (int i = 0; i < r.numHats; ++i) state->rgdwPOV[i] = PovOfHat(r.hats[i]);
    for (int i = 0; i < plat::kJoyMaxButtons; ++i) state->rgbButtons[i] = r.buttons[i] ? 0x80 : 0;
    // -24000 to 24000 becomes -10000 to 10000.
    for (std::int32_t* v : {&state->lX, &state->lY, &state->lZ})
        *v = Clamp(*v, -kAxisClamp, kAxisClamp) * 10 / 24;
    return true;
}

void DXInput::GetJoyName(char* buffer, int n) const {
    if (n < 0 || n >= m_joyCount) {
        buffer[0] = '\0';
        return;
    }
    std::memcpy(buffer, m_joyNames[n], kJoyNameSize);
}

}  // namespace __TARNEX__
