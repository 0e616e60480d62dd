// Frame presentation, the frame-rate limiter, the clock and the 2D viewport.
#include <tarnex/frame.h>
#include <tarnex/gfx2d.h>

#include "gfx2d/opengliridel.h"
#include "gfx2d/util2d.h"
#include "gfx3d/iridel3d.h"
#include "gl/gl.h"
#include "input/dxinput.h"
#include "net/hknetwork.h"
#include "platform/platform.h"
#include "sound/sfxsound.h"

namespace __TARNEX__ {

void OpenGLIridel::SetupAccurateTimer() {
    std::uint64_t f = plat::CounterFrequency();
    if (f > 0) {
        m_useCounter = 1;
        m_counterFrequency = static_cast<double>(f);
    } else {
        m_useCounter = 0;
    }
}

double OpenGLIridel::AccurateTime() const {
    if (m_useCounter) return static_cast<double>(plat::Counter()) * 1000.0 / m_counterFrequency;
    return plat::Milliseconds();
}

void OpenGLIridel::SetMaxFPS(int fps) {
    m_frameInterval = fps > 0 ? 1000.0 / fps : 2.0;
}

bool OpenGLIridel::WinMessages() {
    plat::PumpEvents();
    // The session's network traffic is handled with the window's messages, so
    // it goes on while the game draws frames or waits.
    if (pHkNet) pHkNet->KeepAlive();
    return true;
}

double OpenGLIridel::FlipScreens() {
    glFlush();
    plat::OnFrameEnd();
    plat::SwapBuffers();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    double t0 = AccurateTime();
    double now = t0;
    WinMessages();
    while (now <= m_nextFrameTime) {  // busy wait: never sleeps
        WinMessages();
        now = AccurateTime();
    }
    m_nextFrameTime += m_frameInterval;
    if (m_frameInterval > 0)
        while (m_nextFrameTime < now) m_nextFrameTime += m_frameInterval;
    return 1 + (now - t0);
}

void OpenGLIridel::Make2DViewport(std::int16_t x, std::int16_t y, std::int16_t width,
                                  std::int16_t height) {
    if (width < 1 || height < 1) {
        width = static_cast<std::int16_t>(m_width);
        height = static_cast<std::int16_t>(m_height);
    }
    m_vpX = x;
    m_vpY = y;
    m_vpW = width;
    m_vpH = height;
    if (!m_context) return;
    glViewport(x, m_height - height - y, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, -height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    glColor4f(1, 1, 1, 1);
    glClearColor(0, 0, 0, 1);
    glShadeModel(GL_FLAT);
    for (GLenum cap :
         {GL_DITHER, GL_FOG, GL_LINE_SMOOTH, GL_POINT_SMOOTH, GL_POLYGON_SMOOTH, GL_STENCIL_TEST,
          GL_POLYGON_OFFSET_POINT, GL_COLOR_MATERIAL, GL_AUTO_NORMAL, GL_NORMALIZE, GL_LIGHTING})
        glDisable(cap);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST);
}

// ---------------------------------------------------------------- commands

void SHOWSCREEN() {
    __g_LastTime = __g_ThisTime;
    __g_ThisTime = Iridel.AccurateTime();
    // 2. Music that has played to its end starts again.
    RestartFinishedMusic();
    // 3. The keyboard poll and the input's new frame; Escape or left Alt + F4 end the run.
    if (pDXin) {
        pDXin->GetKeyboardStatus();
        pDXin->NewFrame();
        if (pDXin->KeyIsDown(DIK_ESCAPE) ||
            (pDXin->KeyIsDown(DIK_LMENU) && pDXin->KeyIsDown(DIK_F4))) {
            __Error(0);
            __EndProgram();
        }
    }
    Iridel.FlipScreens();
    ResetAlphaMode();
    if (Iridel.m_surfaces[0].cols > 0) Iridel.PasteSurface(0);  // the background picture
    Iridel.Make2DViewport(0, 0, 0, 0);
    __mipmapping_state = 0;  // X_MIPMAPPING lasts one frame
}

void LIMITFPS(double fps) {
    // A rate that is not a number counts as no rate (the 2 ms interval).
    int rate = 0;
    if (fps >= 2147483647.0)
        rate = 2147483647;
    else if (fps > -2147483648.0)
        rate = int(fps);
    Iridel.SetMaxFPS(rate);
}

double GETTIMER() {
    double d = Iridel.AccurateTime() - __g_LastTime;
    return d > 0 ? d : 1;
}

double GETTIMERALL() {
    return Iridel.AccurateTime() - __g_FirstTime;
}

void GETSCREENSIZE(double& width, double& height) {
    width = __WY_RESX;
    height = __WY_RESY;
}

void VIEWPORT(double x, double y, double width, double height) {
    Iridel.Make2DViewport(To16(x), To16(y), To16(width), To16(height));
}

}  // namespace __TARNEX__
