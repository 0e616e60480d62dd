// The window, its OpenGL context, the event pump and the device state, on SDL2.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gl/gl.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/script.h"

namespace plat {

namespace {

// The window and its context exist together: CreateWindow drops the window again when the context
// fails, and DestroyWindow clears both. Most functions below test only g_window and do nothing
// while it is null.
SDL_Window* g_window = nullptr;
SDL_GLContext g_context = nullptr;
WindowProc g_proc = nullptr;
// Indexed by scan code. Slot 0 is SDL's "unknown" key and is never set, since each writer checks
// for sc > 0.
bool g_keys[kNumScancodes];
int g_mouseDx = 0, g_mouseDy = 0, g_wheel = 0;
bool g_buttons[3];
int g_cursorCount = 0;
std::uint64_t g_frames = 0;
// Index of the first script action InjectScriptEvents has not consumed yet. It only moves forward.
std::size_t g_nextScriptAction = 0;
std::string g_windowFailure;
// Scripted key actions handed to the key state early, by RefreshKeys.
std::vector<bool> g_scriptKeyTaken;
// The device id of the mouse events an input script sends: while a script
// drives the program, the person's mouse (a pointer that happens to lie
// over the window, a window mapped under it) is not heard.
constexpr Uint32 kScriptMouse = 0x5C41;
// A program polling the keys without presenting frames (a waiting loop) moves
// the script on by one frame every kPollsPerScriptFrame polls: the frame the
// script has reached is the larger of that and the frames presented.
constexpr std::uint64_t kPollsPerScriptFrame = 100;
// OnFrameEnd clears the poll count but leaves g_polledFrame, so the script never steps back. With
// 10 frames presented, 200 polls raise g_polledFrame to 12, and ScriptFrame stays at 12 until more
// than 12 frames have been presented.
std::uint64_t g_pollsWithoutFrame = 0, g_polledFrame = 0;

std::uint64_t ScriptFrame() {
    return std::max(g_frames, g_polledFrame);
}

std::intptr_t Send(Msg msg, std::uintptr_t p1 = 0, std::intptr_t p2 = 0) {
    return g_proc ? g_proc(msg, p1, p2) : DefaultWindowProc(msg, p1, p2);
}

// Both hints must be set before the subsystem starts. The first leaves SIGINT and SIGTERM to the
// process instead of turning them into SDL_QUIT; the second stops SDL from disabling the screen
// saver by itself, so that CreateWindow can decide. The early return keeps the subsystem's use
// count at one, which lets the single quit in DestroyWindow shut it down.
bool InitVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    return SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
}

void ApplyCursor() {
    SDL_ShowCursor(g_cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

// Puts the script's events of every presented frame into SDL's queue.
void InjectScriptEvents() {
    const Script* s = ActiveScript();
    if (!s) return;
    // A small step at each pump, so that a loop that pumps events without presenting frames still
    // sees the scripted clock move. OnFrameEnd adds the full frame step.
    AdvanceScriptClock(0.25);
    Uint32 id = g_window ? SDL_GetWindowID(g_window) : 0;
    // Relies on the actions being sorted by frame: the loop stops at the first one that is not
    // due. An action whose frame has already passed is still delivered.
    while (g_nextScriptAction < s->actions.size() &&
           s->actions[g_nextScriptAction].frame <= ScriptFrame()) {
        // Advanced before any continue below, so a skipped action is consumed too and cannot stall
        // the loop.
        const std::size_t index = g_nextScriptAction++;
        const ScriptAction& a = s->actions[index];
        // RefreshKeys has already put this one into g_keys. Sending it again could press a key
        // anew after its release was taken. The size test is needed because the flags stay empty
        // until the first RefreshKeys of a scripted run.
        if (index < g_scriptKeyTaken.size() && g_scriptKeyTaken[index]) continue;
        SDL_Event e;
        SDL_zero(e);
        switch (a.kind) {
            case ScriptAction::KeyDown:
            case ScriptAction::KeyUp:
                e.type = a.kind == ScriptAction::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
                e.key.state = a.kind == ScriptAction::KeyDown ? SDL_PRESSED : SDL_RELEASED;
                e.key.windowID = id;
                e.key.keysym.scancode = static_cast<SDL_Scancode>(a.a);
                e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
                break;
            case ScriptAction::MouseMove:
                e.type = SDL_MOUSEMOTION;
                e.motion.windowID = id;
                e.motion.which = kScriptMouse;
                e.motion.xrel = a.a;
                e.motion.yrel = a.b;
                break;
            case ScriptAction::Wheel:
                e.type = SDL_MOUSEWHEEL;
                e.wheel.windowID = id;
                e.wheel.which = kScriptMouse;
                e.wheel.y = a.a;
                break;
            case ScriptAction::ButtonDown:
            case ScriptAction::ButtonUp:
                e.type =
                    a.kind == ScriptAction::ButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                e.button.windowID = id;
                e.button.which = kScriptMouse;
                // The script holds SDL's button number (1 left, 2 middle, 3 right), which
                // HandleEvent maps to the numbering of MouseButtonDown.
                e.button.button = static_cast<Uint8>(a.a);
                e.button.state = a.kind == ScriptAction::ButtonDown ? SDL_PRESSED : SDL_RELEASED;
                break;
            case ScriptAction::Quit:
                e.type = SDL_QUIT;
                break;
            case ScriptAction::Screenshot:
                continue;  // taken at the frame end
        }
        // SDL copies the event into its queue, behind those already waiting, so the local variable
        // may be reused.
        SDL_PushEvent(&e);
    }
}

bool IsKeyAction(const ScriptAction& a) {
    return a.kind == ScriptAction::KeyDown || a.kind == ScriptAction::KeyUp;
}

// Hands the first scripted key action that is due and not yet delivered to
// the key state: one per call, so that a press and a release scripted for the
// same frame are both seen by a program polling the keys between frames.
void TakeNextScriptedKey() {
    const Script* s = ActiveScript();
    if (!s) return;
    g_scriptKeyTaken.resize(s->actions.size(), false);
    // Starts where the pump left off, but does not move g_nextScriptAction: mouse and other
    // actions passed over here must still reach InjectScriptEvents. That is why taken keys are
    // marked one by one.
    for (std::size_t i = g_nextScriptAction;
         i < s->actions.size() && s->actions[i].frame <= ScriptFrame(); ++i) {
        const ScriptAction& a = s->actions[i];
        if (!IsKeyAction(a) || g_scriptKeyTaken[i]) continue;
        // Marked even when the scan code is out of range, or the same action would be found on
        // each call and block the later ones.
        g_scriptKeyTaken[i] = true;
        if (a.a > 0 && a.a < kNumScancodes) g_keys[a.a] = a.kind == ScriptAction::KeyDown;
        return;
    }
}

// Shared by PumpEvents and RefreshKeys. RefreshKeys passes key events only, so the window
// procedure is never entered from there.
void HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            // SDL by default also queues SDL_QUIT when its last window is asked to close, so one
            // click on the close button can reach the procedure as Msg::Close and then as
            // SC_CLOSE.
            Send(Msg::SysCommand, SC_CLOSE);
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    Send(Msg::Close);
                    break;
                case SDL_WINDOWEVENT_MOVED:
                    Send(Msg::Move);
                    break;
                // SIZE_CHANGED comes for resizes by the program as well as by the user. The
                // message carries no size; the procedure has to ask GetWindowClientSize.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    Send(Msg::Size);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    // param1 is 1 for focus gained and 0 for focus lost.
                    Send(Msg::Activate, 1);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    Send(Msg::Activate, 0);
                    break;
                default:
                    Send(Msg::Other);
                    break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            int sc = e.key.keysym.scancode;
            if (sc > 0 && sc < kNumScancodes) g_keys[sc] = e.type == SDL_KEYDOWN;
            break;
        }
        case SDL_MOUSEMOTION:
            if (ActiveScript() && e.motion.which != kScriptMouse) break;
            g_mouseDx += e.motion.xrel;
            g_mouseDy += e.motion.yrel;
            break;
        case SDL_MOUSEWHEEL:
            if (ActiveScript() && e.wheel.which != kScriptMouse) break;
            // A flipped wheel reports the opposite sign, so it is turned back: y = -1 with the
            // flipped direction adds 1.
            g_wheel += e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (ActiveScript() && e.button.which != kScriptMouse) break;
            // SDL counts left 1, middle 2, right 3, while g_buttons is left 0, right 1, middle 2.
            // Extra buttons give -1 and are dropped.
            int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                    : e.button.button == SDL_BUTTON_RIGHT  ? 1
                    : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                           : -1;
            if (b >= 0) g_buttons[b] = e.type == SDL_MOUSEBUTTONDOWN;
            break;
        }
        default:
            break;
    }
}

}  // namespace

// ---------------------------------------------------------------- window

bool CreateWindow(const char* title, int x, int y, int w, int h) {
    // With a window already there the arguments are ignored and the call succeeds.
    if (g_window) return true;
    ChooseClock();
    if (!InitVideo()) {
        g_windowFailure = std::string("no display could be opened (") + SDL_GetError() + ")";
        return false;
    }
    // With no display SDL falls back to drivers that show nothing; a game
    // would then run unseen for ever. Only a user who asks for one gets it.
    const char* driver = SDL_GetCurrentVideoDriver();
    // An empty variable counts as not asking.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (!asked || !*asked) &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        // Shut down again so that a later call goes through the full initialisation instead of
        // finding the unseen driver already running.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        g_windowFailure = "no display could be opened (is DISPLAY or WAYLAND_DISPLAY set?)";
        return false;
    }
    // The attributes must be in place before SDL_CreateWindow, because the window's pixel format
    // may be fixed at that point. The reset drops values set earlier.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    // Sizes of zero or less become 1.
    g_window = SDL_CreateWindow(title, x, y, w > 0 ? w : 1, h > 0 ? h : 1,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!g_window) {
        g_windowFailure = std::string("the window could not be created (") + SDL_GetError() + ")";
        return false;
    }
    g_context = SDL_GL_CreateContext(g_window);
    if (!g_context) {
        g_windowFailure =
            std::string("no OpenGL context could be created (") + SDL_GetError() + ")";
        // Without this HasWindow would report true, and the next call would return early without a
        // context.
        SDL_DestroyWindow(g_window);
        g_window = nullptr;
        return false;
    }
    SDL_GL_MakeCurrent(g_window, g_context);
    SDL_GL_SetSwapInterval(0);  // the run-time paces frames itself
    // Sent only now, so that the procedure can already use the window and its current context.
    Send(Msg::Create);
    // A window procedure that refuses these keeps them away for the run.
    if (Send(Msg::SysCommand, SC_SCREENSAVE) == 0 || Send(Msg::SysCommand, SC_MONITORPOWER) == 0)
        SDL_DisableScreenSaver();
    return true;
}

// Set only when CreateWindow fails and not cleared by a later success, so it means something only
// right after a false return.
std::string WindowFailure() {
    return g_windowFailure;
}

bool HasWindow() {
    return g_window != nullptr;
}

// The context goes before the window it was made for. The video subsystem is shut down even when
// there is no window, since DesktopSize or DesktopBitsPerPixel may have started it.
void DestroyWindow() {
    if (g_context) SDL_GL_DeleteContext(g_context);
    if (g_window) SDL_DestroyWindow(g_window);
    g_context = nullptr;
    g_window = nullptr;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SetWindowTitle(const char* title) {
    if (g_window) SDL_SetWindowTitle(g_window, title);
}
void SetWindowClientSize(int w, int h) {
    if (g_window) SDL_SetWindowSize(g_window, w, h);
}
void GetWindowClientSize(int* w, int* h) {
    *w = *h = 0;
    if (g_window) SDL_GetWindowSize(g_window, w, h);
}
void SetWindowPosition(int x, int y) {
    if (g_window) SDL_SetWindowPosition(g_window, x, y);
}
void SetWindowBordered(bool bordered) {
    if (g_window) SDL_SetWindowBordered(g_window, bordered ? SDL_TRUE : SDL_FALSE);
}
void ShowWindow() {
    if (g_window) SDL_ShowWindow(g_window);
}
void HideWindow() {
    if (g_window) SDL_HideWindow(g_window);
}
void RaiseWindow() {
    if (g_window) SDL_RaiseWindow(g_window);
}

// Can be called before there is a window: it starts the video subsystem when needed. It reads
// display 0 and gives 0 x 0 on failure.
void DesktopSize(int* w, int* h) {
    SDL_DisplayMode m;
    *w = *h = 0;
    if (InitVideo() && SDL_GetDesktopDisplayMode(0, &m) == 0) {
        *w = m.w;
        *h = m.h;
    }
}

int DesktopBitsPerPixel() {
    SDL_DisplayMode m;
    if (!InitVideo() || SDL_GetDesktopDisplayMode(0, &m) != 0) return 32;
    // Counts storage bytes, not colour bits: a format with 24 colour bits kept in 4 bytes gives
    // 32.
    return SDL_BYTESPERPIXEL(m.format) * 8;
}

bool SetFullscreenMode(int w, int h, int bpp) {
    if (!g_window) return false;
    int display = SDL_GetWindowDisplayIndex(g_window);
    if (display < 0) display = 0;
    // Negative on failure; the loop then does not run and the result is false.
    int n = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
        if (m.w != w || m.h != h) continue;
        // Measured the same way as in DesktopBitsPerPixel, so a value from there can be matched
        // here.
        if (bpp > 0 && int(SDL_BYTESPERPIXEL(m.format)) * 8 != bpp) continue;
        // The mode must be set first, as SDL_WINDOW_FULLSCREEN switches to the window's stored
        // mode. When either step is refused the search goes on, since several modes can share a
        // size and differ in refresh rate.
        if (SDL_SetWindowDisplayMode(g_window, &m) != 0) continue;
        if (SDL_SetWindowFullscreen(g_window, SDL_WINDOW_FULLSCREEN) == 0) return true;
    }
    return false;
}

void RestoreDisplayMode() {
    if (g_window) SDL_SetWindowFullscreen(g_window, 0);
}

// The count is not clamped: two calls with -1 need two with +1 before the pointer shows again.
// Before video starts only the count changes.
int ShowCursor(int delta) {
    g_cursorCount += delta;
    if (SDL_WasInit(SDL_INIT_VIDEO)) ApplyCursor();
    return g_cursorCount;
}

bool CaptureMouse(bool on) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    return SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0;
}

// ---------------------------------------------------------------- OpenGL

void* GLGetProcAddress(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

void SwapBuffers() {
    if (g_window) SDL_GL_SwapWindow(g_window);
}

// Needs a current context; without one glGetString gives null and the answer is false. The names
// are searched as substrings because drivers add details around them.
bool GLIsSoftwareRenderer() {
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!r) return false;
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SWR"})
        if (std::strstr(r, soft)) return true;
    return false;
}

// ---------------------------------------------------------------- events

void SetWindowProc(WindowProc proc) {
    g_proc = proc;
}

std::intptr_t DefaultWindowProc(Msg, std::uintptr_t, std::intptr_t) {
    return 0;
}

void InvalidateAll() {}

// Script events are queued before polling, so actions that are due take effect in this same call.
void PumpEvents() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    InjectScriptEvents();
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
}

// ---------------------------------------------------------------- devices

void RefreshKeys() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    // Polls are counted only in a scripted run. Every 100th poll puts the script one frame beyond
    // the one it has reached, so a loop waiting for a scripted key ends even if it never presents
    // a frame.
    if (ActiveScript() && ++g_pollsWithoutFrame % kPollsPerScriptFrame == 0)
        g_polledFrame = ScriptFrame() + 1;
    TakeNextScriptedKey();
    SDL_PumpEvents();
    SDL_Event events[32];
    int n;
    // Removes key events alone, up to 32 at a time, until none are left. SDL_KEYDOWN and SDL_KEYUP
    // are adjacent type numbers, so the range takes in nothing else.
    while ((n = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYUP)) > 0)
        for (int i = 0; i < n; ++i) HandleEvent(events[i]);
}

bool KeyDown(int scancode) {
    return scancode > 0 && scancode < kNumScancodes && g_keys[scancode];
}

bool AsyncKeyDown(int scancode) {
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_PumpEvents();
        int n = 0;
        // SDL's own table is updated while events are gathered, before their queued copies are
        // handled, so a new press shows here first. Keys set by a script or by SetKeyDown are not
        // in that table, hence the fallback to KeyDown.
        const Uint8* state = SDL_GetKeyboardState(&n);
        if (scancode > 0 && scancode < n && state[scancode]) return true;
    }
    return KeyDown(scancode);
}

void ClearKeys() {
    std::memset(g_keys, 0, sizeof g_keys);
}

void SetKeyDown(int scancode, bool down) {
    if (scancode > 0 && scancode < kNumScancodes) g_keys[scancode] = down;
}

void TakeMouseMotion(int* dx, int* dy, int* wheel) {
    *dx = g_mouseDx;
    *dy = g_mouseDy;
    *wheel = g_wheel;
    g_mouseDx = g_mouseDy = g_wheel = 0;
}

bool MouseButtonDown(int button) {
    return button >= 0 && button < 3 && g_buttons[button];
}

int KeyCharacter(int scancode, bool shift) {
    if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return 0;
    SDL_Keycode k = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    // Keypad key codes lie far above 255 and would fail the range check below, so they are
    // translated first. 1 to 9 are consecutive (keypad 7 gives '1' + 6 = '7'); 0 follows 9 in
    // SDL's order and needs its own case.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return '1' + (k - SDLK_KP_1);
    switch (k) {
        case SDLK_KP_0:
            return '0';
        case SDLK_KP_PERIOD:
            return '.';
        case SDLK_KP_DIVIDE:
            return '/';
        case SDLK_KP_MULTIPLY:
            return '*';
        case SDLK_KP_MINUS:
            return '-';
        case SDLK_KP_PLUS:
            return '+';
        case SDLK_KP_ENTER:
            return '\r';
        default:
            break;
    }
    // Arrows, function keys and the like have codes above 255 and give 0.
    if (k <= 0 || k > 255) return 0;
    if (!shift) return k;
    if (k >= 'a' && k <= 'z') return k - 'a' + 'A';
    // For example 0xE9 (e acute) becomes 0xC9. 0xF7 is the division sign, not a letter, and 0xFF
    // has no Latin-1 capital.
    if (k >= 0xE0 && k <= 0xFE && k != 0xF7) return k - 0x20;  // Latin-1 small letters
    // The two strings run in parallel and must keep the same length and order: '2' at index 1
    // gives '@'. The pairs are those of a US keyboard; a character found in neither rule is
    // returned unshifted.
    static const char kFrom[] = "1234567890-=[]\\;',./`";
    static const char kTo[] = "!@#$%^&*()_+{}|:\"<>?~";
    if (const char* p = std::strchr(kFrom, static_cast<int>(k))) return kTo[p - kFrom];
    return k;
}

// ---------------------------------------------------------------- dialogs

bool Unattended() {
    const char* u = std::getenv("TARNEX_UNATTENDED");
    return (u && std::strcmp(u, "1") == 0) || ActiveScript() != nullptr;
}

void MessageBox(const char* caption, const char* text) {
    if (Unattended()) return;
    // A null g_window is fine: the box then has no parent.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, caption, text, g_window);
}

void Beep() {
    std::fputc('\a', stderr);
    std::fflush(stderr);
}

// ---------------------------------------------------------------- automation

void OnFrameEnd() {
    const Script* s = ActiveScript();
    // Frames count from 1 here: the first swap presents frame 1. Screenshots match this number
    // exactly and ignore frames gained by polling.
    std::uint64_t presenting = g_frames + 1;
    if (s) {
        // The actions are sorted by frame: start at the first of this one.
        auto a = std::lower_bound(
            s->actions.begin(), s->actions.end(), presenting,
            [](const ScriptAction& x, std::uint64_t frame) { return x.frame < frame; });
        for (; a != s->actions.end() && a->frame == presenting; ++a) {
            if (a->kind == ScriptAction::Screenshot && g_window) {
                int w, h;
                // The size in pixels, which can be larger than the window size on a high-density
                // display.
                SDL_GL_GetDrawableSize(g_window, &w, &h);
                if (!SaveBackBufferBMP(a->path.c_str(), w, h))
                    std::fprintf(stderr, "TARNEX_SCRIPT: cannot write %s\n", a->path.c_str());
            }
        }
        AdvanceScriptClock(s->stepMs);
    }
    g_frames = presenting;
    g_pollsWithoutFrame = 0;
}

std::uint64_t FrameCount() {
    return g_frames;
}

bool SaveBackBufferBMP(const char* path, int w, int h) {
    if (w <= 0 || h <= 0) return false;
    // BMP rows are padded to a multiple of 4 bytes: w = 5 gives 15 bytes, rounded up to 16.
    const int stride = (w * 3 + 3) & ~3;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(stride) * h);
    // Makes GL pad its rows just as stride does; otherwise the rows would not line up with the
    // buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(GL_BACK);
    // GL delivers rows bottom first in blue, green, red order, which is how a BMP with a positive
    // height stores them, so the buffer is written unchanged.
    glReadPixels(0, 0, w, h, GL_BGR, GL_UNSIGNED_BYTE, pixels.data());
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    // Writes the low byte first whatever the machine's own byte order, as BMP requires.
    auto u16 = [&](unsigned v) {
        std::fputc(v & 0xFF, f);
        std::fputc((v >> 8) & 0xFF, f);
    };
    auto u32 = [&](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const unsigned imageSize = static_cast<unsigned>(pixels.size());
    std::fputc('B', f);
    std::fputc('M', f);
    // 54 bytes of headers (14 for the file, 40 for the image) come before the pixels. A 2 x 2
    // image has a stride of 8, so 16 bytes of pixels and a file of 70.
    u32(54 + imageSize);
    u16(0);
    u16(0);
    u32(54);
    u32(40);
    u32(static_cast<unsigned>(w));
    u32(static_cast<unsigned>(h));
    u16(1);
    u16(24);
    u32(0);
    u32(imageSize);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    bool ok = std::fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size();
    // fclose stands first so that the file is closed even after a short write; its result also
    // reveals buffered data that could not be written.
    return std::fclose(f) == 0 && ok;
}

}  // namespace plat
