// Frame presentation, the frame-rate limiter, the clock and the 2D viewport.
#include <tarnex/frame.h>
#include <tarnex/gfx2d.h>

#include <cmath>

#include "core/framehooks.h"
#include "gfx2d/opengliridel.h"
#include "gfx2d/util2d.h"
#include "gl/gl.h"
#include "gl/state.h"
#include "platform/platform.h"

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
    RunFrameHook(FrameHook::ServiceSession);
    return true;
}

void OpenGLIridel::AdvanceFrameTime(double now) {
    m_nextFrameTime += m_frameInterval;
    if (!(m_frameInterval > 0) || m_nextFrameTime >= now) return;
    // A late frame: on to the first whole interval at or after now, counted
    // with one division (adding a tiny interval one step at a time would not
    // end for a very high rate).
    double steps = std::ceil((now - m_nextFrameTime) / m_frameInterval);
    double next = m_nextFrameTime + steps * m_frameInterval;
    if (next < now) next = m_nextFrameTime + (steps + 1) * m_frameInterval;
    m_nextFrameTime = next;
}

double OpenGLIridel::FlipScreens() {
    glFlush();
    plat::OnFrameEnd();
    plat::SwapBuffers();
    ClearBackBuffer(true);
    double t0 = AccurateTime();
    double now = t0;
    WinMessages();
    while (now <= m_nextFrameTime) {  // busy wait: never sleeps
        WinMessages();
        now = AccurateTime();
    }
    AdvanceFrameTime(now);
    return 1 + (now - t0);
}

void OpenGLIridel::ClearBackBuffer(bool depthToo) {
    glClear(depthToo ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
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
    gl::LoadViewport(x, m_height - height - y, width, height,
                     {gl::Projection::kOrtho, 0, double(width), -double(height), 0, -1, 1});
    glEnable(GL_TEXTURE_2D);
    ForgetTextureState();
    gl::SetBaseState({false, 0.0f, false, GL_FASTEST});
}

// ---------------------------------------------------------------- commands

void SHOWSCREEN() {
    __g_LastTime = __g_ThisTime;
    __g_ThisTime = Iridel.AccurateTime();
    // 2. Music that has played to its end starts again.
    RunFrameHook(FrameHook::RestartMusic);
    // 3. The keyboard poll and the input's new frame; Escape or left Alt + F4 end the run.
    RunFrameHook(FrameHook::PollInput);
    Iridel.FlipScreens();
    ResetAlphaMode();
    if (Iridel.m_surfaces[0].cols > 0) Iridel.PasteSurface(0);  // the background picture
    Iridel.Make2DViewport(0, 0, 0, 0);
    RunFrameHook(FrameHook::EndFrame3D);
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
