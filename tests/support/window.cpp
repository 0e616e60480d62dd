/*
 * Creates the window and starts the renderer on it at most once per process, keeping the outcome
 * in a static that later calls report.
 */
#include "support/window.h"

#include <stdlib.h>

#include <cstdint>

#include "gfx2d/opengliridel.h"
#include "platform/platform.h"
#include "support/platform_compat.h"

namespace tarnex_test {

bool OpenRendererWindow(int width, int height, int maxFps) {
    static int state = 0;  // 0 not tried, 1 open, -1 impossible
    if (state == 0) {
        setenv("TARNEX_UNATTENDED", "1", 1);
        // Set before the attempt, so a failure at any step is final.
        state = -1;
        if (getenv("DISPLAY") && plat::CreateWindow("test", 0, 0, width, height)) {
            plat::ShowWindow();
            // Static, so its address stays valid after this call.
            static char window = 0;
            __TARNEX__::Iridel.Init(&window, static_cast<std::uint16_t>(width),
                                    static_cast<std::uint16_t>(height), 0,
                                    static_cast<std::uint16_t>(maxFps));
            state = __TARNEX__::Iridel.m_context ? 1 : -1;
        }
    }
    return state == 1;
}

}  // namespace tarnex_test
