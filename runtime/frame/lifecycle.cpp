// Start-up, the window procedure and shutdown.
#include "frame/lifecycle.h"

#include <tarnex/files.h>
#include <tarnex/frame.h>
#include <tarnex/gfx2d.h>
#include <tarnex/mathcmds.h>
#include <tarnex/sound.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/report.h"
#include "gfx2d/opengliridel.h"
#include "gfx3d/iridel3d.h"
#include "input/dxinput.h"
#include "net/hknetwork.h"
#include "pathfinding/astarplanner.h"
#include "platform/platform.h"
#include "sound/sfxsound.h"

namespace __TARNEX__ {

std::int32_t __WY_RESX = 0, __WY_RESY = 0, __WY_FULLSCREEN = 0, __WY_FRAMERATE = 0, __WY_DEBUG = 0,
             __WY_WANTMOUSE = 0;
void* __hWnd = nullptr;
void* __hInstance = nullptr;
std::int32_t __nCurFont = 0;
double __g_mx = 0, __g_my = 0;
double __g_FirstTime = 0, __g_LastTime = 0, __g_ThisTime = 0;

std::intptr_t __WndProc_(plat::Msg msg, std::uintptr_t p1, std::intptr_t p2) {
    switch (msg) {
        case plat::Msg::Create:
        case plat::Msg::Move:
        case plat::Msg::Size:
        case plat::Msg::Activate:
            plat::InvalidateAll();
            return plat::DefaultWindowProc(msg, p1, p2);
        case plat::Msg::Close:
            plat::DestroyWindow();
            __EndProgram();
        case plat::Msg::SysCommand:
            switch (p1 & 0xFFF0) {
                case plat::SC_SCREENSAVE:
                case plat::SC_MONITORPOWER:
                    return 0;
                case plat::SC_CLOSE:
                    plat::DestroyWindow();
                    __EndProgram();
                default:
                    return plat::DefaultWindowProc(msg, p1, p2);
            }
        default:
            return plat::DefaultWindowProc(msg, p1, p2);
    }
}

namespace {

// Start-up's millisecond reading: the renderer's clock.
double NowMs() {
    return Iridel.AccurateTime();
}

}  // namespace

// The program's directory: the path cut at its last separator, unless that
// separator is the first character.
WyStr ProgramDirectory(const char* programPath) {
    WyStr dir(programPath);
    char* s = dir.GetStrData();
    for (int i = static_cast<int>(std::strlen(s)) - 1; i >= 1; --i)
        if (s[i] == '/' || s[i] == '\\') {
            dir.Left(i);
            break;
        }
    return dir;
}

double __GlobalInit(void* instance, void*, const char*, int, const char* title) {
    // 1-3. The window class is the window procedure; the window opens at (50, 50).
    plat::SetWindowProc(&__WndProc_);
    __hInstance = instance;
    if (!plat::CreateWindow("Tarnex", 50, 50, __WY_RESX, __WY_RESY)) {
        // Nothing can run without the window: end here, and say why.
        std::fprintf(stderr, "Tarnex: %s: the program cannot run without its window\n",
                     plat::WindowFailure().c_str());
        std::exit(1);
    }
    static char windowToken;
    __hWnd = &windowToken;
    plat::ShowWindow();
    plat::SetWindowTitle(title);

    // 4. Each run starts with no error log.
    plat::DeleteFile(ErrorLogPath().c_str());

    // 5. Device objects: input, sound and network join here.
    pDXin = new DXInput;
    pDXsnd = new SFXSound;
    DXwav = new SFXSoundBuffer[kSoundSlots];
    // The network session object (last of the devices).
    pHkNet = new HkNetwork;

    // 6. The renderer.
    Iridel.Init(__hWnd, static_cast<std::uint16_t>(__WY_RESX),
                static_cast<std::uint16_t>(__WY_RESY), 0,
                static_cast<std::uint16_t>(__WY_FRAMERATE));

    // 7. The random seed: the clock's milliseconds.
    Hksrand(static_cast<std::uint32_t>(static_cast<long long>(NowMs())));

    // 8. Display mode.
    if (__WY_FULLSCREEN)
        Iridel.DoFullscreen();
    else
        Iridel.DoWindowed();

    // 9. Input and sound devices open here; long path searches stop on Escape.
    pDXin->CreateDInput(__hWnd, instance, __WY_WANTMOUSE != 0);
    pDXsnd->Create(__hWnd);
    SetPathEscapeCheck([] { return plat::AsyncKeyDown(AStarPlanner::kEscapeScancode); });
    __nCurFont = 0;

    // 11. The program's directory becomes current.
    WyStr dir = ProgramDirectory(plat::ProgramPath().substr(0, 260).c_str());
    plat::SetCurrentDir(dir.c_str());
    std::printf("Current Dir: %s\n", dir.c_str());

    // 12. Both archive paths name the program's directory and no archive.
    SETSHOEBOX(dir, dir);

    // 13. The default font.
    LOADFONT("smalfont.bmp", 0);

    // 14. A cleared first frame.
    Iridel.ClearBackBuffer(false);
    Iridel.FlipScreens();
    Iridel.Make2DViewport(0, 0, 0, 0);

    // 15-16. The clocks (the platform's clock needs no resolution request).
    __g_ThisTime = __g_LastTime = __g_FirstTime = NowMs();
    return 0;
}

void __EndProgram() {
    // 1. Timer resolution: nothing held. 2. The music stops.
    STOPMUSIC();
    if (__WY_DEBUG) {
        char buf[64];
        LogLine("-End On Line");
        for (double v : {__g_error, __g_errorline, __g_debugline, __g_debugfile}) {
            std::snprintf(buf, sizeof buf, "%g", v);
            LogLine(buf);
        }
        // A compiled program with a file table: the same position by name.
        const std::string at = SourcePositionText();
        if (!at.empty()) LogLine(("at " + at).c_str());
    }
    // 4. Device objects are destroyed here.
    delete pDXin;
    pDXin = nullptr;
    delete[] DXwav;  // the slots from the last to the first
    DXwav = nullptr;
    delete pDXsnd;
    pDXsnd = nullptr;
    // The network session object, through its virtual destructor: leaves any session.
    delete pHkNet;
    pHkNet = nullptr;
    // 5. The meshes' buffers, the textures and the window go while the GL
    // driver is whole: freeing them flushes the last frame's drawing, which a
    // software driver may compile code for, and past exit() its compiler's
    // static state can already be torn down (a run then spins in it for a
    // minute or more).
    iridel3D.ReleaseMeshes();
    Iridel.Shutdown();
    std::fflush(stdout);
    // After an error the user is told once where its details are.
    if (ReportedSomething()) {
        const WyStr log = ErrorLogPath();
        if (log.c_str()[0])
            std::fprintf(stderr, "Tarnex: see the error log %s\n", log.c_str());
        else
            std::fprintf(
                stderr,
                "Tarnex: the error log could not be written (no private temporary directory)\n");
    }
    std::exit(ExitStatus());
}

double END() {
    __Error(kErrorEnded);
    __EndProgram();
}

}  // namespace __TARNEX__
