// The real window with the renderer's context, for tests that draw or load
// textures (under Xvfb when there is no display).
#pragma once

namespace tarnex_test {

// Opens an unattended, shown window of width x height and starts the renderer
// on it at that frame rate, once per test program; later calls only say
// whether it is open. False when there is no display.
bool OpenRendererWindow(int width, int height, int maxFps);

}  // namespace tarnex_test
