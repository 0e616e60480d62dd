// OpenGLIridel: construction, the rendering context and the display modes.
#include <tarnex/frame.h>

#include <cmath>
#include <cstring>

#include "core/framehooks.h"
#include "gfx2d/opengliridel.h"
#include "gl/gl.h"
#include "gl/glext.h"
#include "platform/platform.h"

namespace __TARNEX__ {

namespace {

const char kSoftwareCaption[] = "!!OpenGL Software Emulation!!";
const char kSoftwareText[] =
    "Please update your GFX adapter's driver\nso it can render OpenGL by HARDWARE\n\n\n"
    "Bitte aktualisieren Sie Ihren\nGrafkkartentreiber, damit er OpenGL\n"
    "per HARDWARE unterst\xC3\xBCtzt!";  // the message box speaks UTF-8

// The file requester's window steps: the game window gives way to the dialog,
// then comes back in the display mode of the settings.
void HideForDialogStep() {
    Iridel.HideWindow();
}
void ShowAfterDialogStep() {
    if (__WY_FULLSCREEN)
        Iridel.DoFullscreen();
    else
        Iridel.DoWindowed();
}
// Installed at start-up in every program that links the 2D renderer.
[[maybe_unused]] const bool kDialogStepsInstalled =
    (SetFrameHook(FrameHook::HideForDialog, &HideForDialogStep),
     SetFrameHook(FrameHook::ShowAfterDialog, &ShowAfterDialogStep), true);

}  // namespace

OpenGLIridel::OpenGLIridel() {
    for (int i = 0; i < 360; ++i) {
        tsin[i] = static_cast<float>(std::sin(i / 57.29578));
        tcos[i] = static_cast<float>(std::cos(i / 57.29578));
    }
    std::memset(m_texNames, 0, sizeof m_texNames);
    std::memset(m_nearestName, 0, sizeof m_nearestName);
    std::memset(m_alphaMask, 0, sizeof m_alphaMask);
    std::memset(m_imgW, 0, sizeof m_imgW);
    std::memset(m_imgH, 0, sizeof m_imgH);
    std::memset(m_texW, 0, sizeof m_texW);
    std::memset(m_texH, 0, sizeof m_texH);
    std::memset(m_surfaces, 0, sizeof m_surfaces);
    std::memset(m_particles, 0, sizeof m_particles);
    m_nextParticle = 0;
    FreeAll();
    m_curAlpha = 1.0f;  // alpha mode 0; the GL side is set once a context exists
    SetupAccurateTimer();
    m_nextFrameTime = AccurateTime();
}

OpenGLIridel::~OpenGLIridel() {
    Shutdown();
}

void OpenGLIridel::Shutdown() {
    FreeAll();
    if (!m_context) return;
    DoWindowed();
    plat::DestroyWindow();
    m_context = nullptr;
    plat::InvalidateAll();
}

bool OpenGLIridel::Init(void* window, std::uint16_t width, std::uint16_t height, int colourBits,
                        std::uint16_t maxFps) {
    SetMaxFPS(maxFps);
    m_window = window;
    int w = width, h = height;
    if (colourBits == 0) colourBits = plat::DesktopBitsPerPixel();
    if (w == 0 || h == 0) {
        int ow, oh;
        plat::GetWindowClientSize(&ow, &oh);
        if (w == 0) w = ow;
        if (h == 0) h = oh;
    }
    m_colourBits = colourBits;
    m_height = h;
    m_width = w;
    m_fullscreen = false;
    plat::SetWindowClientSize(w, h);

    SetDCPixelFormat(window);
    m_palette = GetOpenGLPalette(window);
    m_context = window;  // the platform made the context current with the window

    m_nextFrameTime = AccurateTime();
    LoadArbEntryPoints();
    Make2DViewport(0, 0, 0, 0);
    m_initialised = true;
    return true;
}

void OpenGLIridel::SetDCPixelFormat(void*) {
    // The platform's context already meets the format: double-buffered RGBA
    // with a 16-bit depth buffer. The first call fixes the colour depth asked for.
    if (!m_pfdFilled) {
        m_pfdFilled = true;
        m_pfdColourBits = m_colourBits & 0xFF;
    }
    if (plat::GLIsSoftwareRenderer()) {
        plat::MessageBox(kSoftwareCaption, kSoftwareText);
        LogLine("OpenGL Software Emulation");
    } else {
        LogLine("OpenGL Hardware Support");
    }
}

void* OpenGLIridel::GetOpenGLPalette(void*) {
    return nullptr;  // true-colour contexts need no palette
}

bool OpenGLIridel::DoFullscreen() {
    int desktop = plat::DesktopBitsPerPixel();
    int bpp = (m_colourBits != 0 && m_colourBits != desktop) ? m_colourBits : 0;
    bool ok = plat::SetFullscreenMode(m_width, m_height, bpp);
    if (!ok && bpp) {
        ok = plat::SetFullscreenMode(m_width, m_height, 0);
        if (ok) {
            m_colourBits = desktop;
            SetDCPixelFormat(m_window);
        }
    }
    if (!ok) {
        plat::Beep();
        LogLine("No Fullscreen Mode available");
        DoWindowed();
        return false;
    }
    if (!m_fullscreen) plat::ShowCursor(-1);
    plat::SetWindowBordered(false);
    plat::ShowWindow();
    plat::RaiseWindow();
    plat::SetWindowPosition(0, 0);
    ChangeSize(m_width, m_height);
    m_fullscreen = true;
    return true;
}

bool OpenGLIridel::DoWindowed() {
    bool was = m_fullscreen;
    if (was) {
        plat::RestoreDisplayMode();
        restore_desktop();
    }
    plat::SetWindowBordered(true);
    plat::SetWindowClientSize(m_width, m_height);
    plat::ShowWindow();
    if (was) plat::ShowCursor(1);
    ResizeAuto();
    m_fullscreen = false;
    return true;
}

bool OpenGLIridel::HideWindow() {
    bool was = m_fullscreen;
    if (was) plat::RestoreDisplayMode();
    plat::SetWindowPosition(0, 0);
    plat::SetWindowClientSize(m_width, m_height);
    plat::HideWindow();
    if (was) plat::ShowCursor(1);
    m_fullscreen = false;
    return true;
}

void OpenGLIridel::ChangeSize(int width, int height) {
    m_width = width;
    m_height = height;
    Make2DViewport(0, 0, 0, 0);
}

void OpenGLIridel::ResizeAuto() {
    Make2DViewport(0, 0, 0, 0);
}

void OpenGLIridel::FreeAll() {
    for (int i = 0; i < kSpriteSlots; ++i) FreeSprite(i);
    for (int n = 0; n < kSurfaces; ++n) FreeSurface(n);
}

// No path saves the desktop's windows, so there is nothing to put back: what
// remains is the pause that lets the display settle after leaving full screen.
void OpenGLIridel::save_desktop() {}
void OpenGLIridel::restore_desktop() {
    plat::Sleep(500);
}
void OpenGLIridel::restore_desktop1() {}

}  // namespace __TARNEX__
