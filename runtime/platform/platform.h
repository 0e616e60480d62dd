// platform.h — the run-time's only window onto the operating system.
//
// Everything that touches SDL, GTK, mpv or POSIX lives behind this interface
// (implemented on SDL2 in this folder). A second backend replaces this folder
// and nothing else. All functions run on the main thread.
//
// Topics: window, OpenGL context, events and the window procedure, keyboard
// and mouse state, clock, network interfaces, dialogs and sounds, files and
// directories, automation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A library's header (ENet's, through winsock2.h) may have brought windows.h
// in first: its macros would rename the functions and constants below.
#if defined(_WIN32)
#undef CreateWindow
#undef MessageBox
#undef DeleteFile
#undef SC_CLOSE
#undef SC_SCREENSAVE
#undef SC_MONITORPOWER
#endif

namespace plat {

// ---------------------------------------------------------------- window
// Creates the game window with a client area of w x h at (x, y), hidden, with
// an OpenGL compatibility context (double-buffered RGBA, 16-bit depth) current
// on it. Returns false (and leaves no window) when either cannot be had.
bool CreateWindow(const char* title, int x, int y, int w, int h);
// True while the window exists.
bool HasWindow();
// Destroys the context and the window; safe to call when there is none.
void DestroyWindow();
void SetWindowTitle(const char* title);
// Client size and position in pixels.
void SetWindowClientSize(int w, int h);
void GetWindowClientSize(int* w, int* h);
void SetWindowPosition(int x, int y);
// Window frame decoration on or off (a pop-up window has none).
void SetWindowBordered(bool bordered);
void ShowWindow();
void HideWindow();
void RaiseWindow();
// Size of the desktop's current display mode.
void DesktopSize(int* w, int* h);
// Bits per pixel of the desktop's current display mode (24 or 32 usually).
int DesktopBitsPerPixel();
// Switches the window to an exclusive full-screen mode of w x h (and bpp bits
// per pixel when bpp > 0). Returns false and changes nothing when refused.
bool SetFullscreenMode(int w, int h, int bpp);
// Leaves full screen and gives the desktop its own display mode back.
void RestoreDisplayMode();
// Adds delta to the cursor show count and returns the new count; the pointer
// is visible while the count is 0 or more (starts at 0).
int ShowCursor(int delta);
// Takes the mouse for the window (relative motion only, pointer hidden while
// the window has the focus) or gives it back. False when the platform can do
// neither relative motion nor pointer warping.
bool CaptureMouse(bool on);

// ---------------------------------------------------------------- OpenGL
// Address of a GL entry point by name, or null.
void* GLGetProcAddress(const char* name);
// Presents the back buffer.
void SwapBuffers();
// True when the context renders in software (llvmpipe, softpipe, swrast).
bool GLIsSoftwareRenderer();

// ---------------------------------------------------------------- events
// The messages of the window procedure, as the run-time sees them.
enum class Msg {
    Create,      // the window was created
    Move,        // moved
    Size,        // resized
    Activate,    // gained or lost focus
    Close,       // the user asks to close the window (close button, WM)
    SysCommand,  // a system command; param1 holds the command number
    Other
};
// System command numbers carried by Msg::SysCommand in param1.
enum : std::uint32_t { SC_CLOSE = 0xF060, SC_SCREENSAVE = 0xF140, SC_MONITORPOWER = 0xF170 };
// The window procedure: returns 0 when it handled the message itself, and
// calls DefaultWindowProc for the default processing.
using WindowProc = std::intptr_t (*)(Msg msg, std::uintptr_t param1, std::intptr_t param2);
// Installs the window procedure (before CreateWindow). At creation the
// platform asks it about SC_SCREENSAVE and SC_MONITORPOWER: a 0 answer keeps
// the screen saver and display power-off away for the whole run.
void SetWindowProc(WindowProc proc);
// The default processing of a message.
std::intptr_t DefaultWindowProc(Msg msg, std::uintptr_t param1, std::intptr_t param2);
// Invalidates every window of the desktop so that it repaints (a no-op where
// the window system repaints by itself).
void InvalidateAll();

// Removes and dispatches every queued event: window events go to the window
// procedure; keyboard, mouse and joystick events update the device state
// below. Scripted input (TARNEX_SCRIPT) is injected here.
void PumpEvents();

// ---------------------------------------------------------------- devices
// Keyboard state by USB HID scan code (SDL_Scancode numbering), 0 to 511:
// true while the key is down, following the events pumped so far.
constexpr int kNumScancodes = 512;
bool KeyDown(int scancode);
// The key's state right now, gathering pending events from the window system
// first without dispatching them (for long computations between frames).
bool AsyncKeyDown(int scancode);
// Moves the keyboard events waiting in the window system into the key state
// without dispatching anything: window, mouse and other events stay queued,
// in order, for PumpEvents. In a scripted run it also hands over the next
// scripted key action that is due (one per call), and every 100 calls
// without a presented frame count as one frame of the script.
void RefreshKeys();
// Forgets every held key (after focus loss).
void ClearKeys();
// Sets a key's state as an event would (tests).
void SetKeyDown(int scancode, bool down);
// Mouse: relative motion and wheel accumulated since the last call (which
// clears them); buttons 0 left, 1 right, 2 middle, down or not.
void TakeMouseMotion(int* dx, int* dy, int* wheel);
bool MouseButtonDown(int button);
// Text a key produces with the user's layout: the character for scancode with
// Shift when shift is true; 0 when the key produces no single 8-bit character.
int KeyCharacter(int scancode, bool shift);

// ---------------------------------------------------------------- clock
// Monotonic high-resolution counter and its ticks per second (> 0).
std::uint64_t Counter();
std::uint64_t CounterFrequency();
// Milliseconds since an arbitrary start, 1 ms resolution.
std::uint32_t Milliseconds();
// Replaces the clock (tests, scripted runs); null restores the real one.
struct Clock {
    std::uint64_t (*counter)();
    std::uint64_t frequency;
};
void SetClock(const Clock* clock);
// Sleeps at least ms milliseconds.
void Sleep(std::uint32_t ms);

// ---------------------------------------------------------------- network
// The IPv4 broadcast addresses of the machine's interfaces that are up (in
// network byte order, as the network library keeps addresses); empty when
// there are none or they cannot be listed.
std::vector<std::uint32_t> BroadcastAddresses();

// ---------------------------------------------------------------- dialogs
// Modal message box with an OK button; returns at once when attended runs are
// off (TARNEX_UNATTENDED=1 or a script).
void MessageBox(const char* caption, const char* text);
// The exclamation sound.
void Beep();
// True when no person is watching: TARNEX_UNATTENDED=1 or TARNEX_SCRIPT set.
bool Unattended();

// ---------------------------------------------------------------- files
// Full path of the running program file.
std::string ProgramPath();
// The user's private temporary directory, ending with '/': a directory of the
// user's own that nobody else can write, not a link. $TMPDIR itself when it
// is one; else the per-user directory "tarnex-UID" below $TMPDIR (when set
// and a directory) or below the system's temporary directory, created (mode
// 0700) when absent and used when it is the user's, not a link and closed to
// others; when it is not (a link, another user's, open to others, not a
// directory), a fresh directory made for this run beside it (mkdtemp, 0700),
// said once through the notice below. The same directory for the whole run
// while $TMPDIR keeps its value and the directory stays as it was. Empty when
// none can be had.
std::string TempDir();
// Where TempDir says that it made a fresh directory (one line of text; the
// run-time's error log); standard error when none is set.
void SetTempDirNotice(void (*notice)(const char* line));
std::string GetCurrentDir();
bool SetCurrentDir(const char* path);
// Appends bytes to a file, creating it (mode 0600) when absent; never follows
// a link at the last component. False when the file cannot be opened.
bool AppendToFile(const char* path, const void* data, std::size_t size);
// Deletes a file (not a directory); true when it is gone afterwards.
bool DeleteFile(const char* path);

// ---------------------------------------------------------------- automation
// Frame boundary: called by the renderer right before each buffer swap, with
// the frame about to be presented in the back buffer. Saves a scripted
// screenshot and advances the scripted clock.
void OnFrameEnd();
// Number of frames presented so far.
std::uint64_t FrameCount();
// Writes the back buffer (w x h) as a 24-bit BMP file; false on failure.
bool SaveBackBufferBMP(const char* path, int w, int h);

}  // namespace plat
