// gfx2d.h — frames, timing and the 2D viewport.
//
//   SHOWSCREEN            end the frame: stamp, poll keys, swap, limit, reset 2D state
//   LIMITFPS (fps)        frame-rate limit (0 or less: 2 ms interval)
//   GETTIMER ()           ms since the stamp before the last SHOWSCREEN (1 when <= 0)
//   GETTIMERALL ()        ms since start-up
//   GETSCREENSIZE (w, h)  the configured resolution
//   VIEWPORT (x, y, w, h) the 2D viewport (w or h below 1: the whole window)
#pragma once

namespace __TARNEX__ {

void SHOWSCREEN();
void LIMITFPS(double fps);
double GETTIMER();
double GETTIMERALL();
void GETSCREENSIZE(double& width, double& height);
void VIEWPORT(double x, double y, double width, double height);

}  // namespace __TARNEX__
