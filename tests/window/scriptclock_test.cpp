// A scripted run's clock: fixed steps from the very first reading.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "gfx2d/opengliridel.h"
#include "platform/platform.h"
#include "support/platform_compat.h"
#include "support/tempdir.h"

using namespace __TARNEX__;

namespace {

TEST(ScriptClockDeathTest, RendererTimeAdvancesByTheStepPerFrame) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts afresh with the script
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
    tarnex_test::PrivateTempDir tmp;
    std::string path = tmp.path() + "clock.txt";
    std::ofstream(path) << "step 25\n";
    setenv("TARNEX_SCRIPT", path.c_str(), 1);
    EXPECT_EXIT(
        {
            // The renderer was built during static construction, before any window.
            static char window;
            if (!plat::CreateWindow("clock", 0, 0, 64, 64)) std::exit(3);
            Iridel.Init(&window, 64, 64, 0, 1000);
            double t0 = Iridel.AccurateTime();
            for (int i = 0; i < 4; ++i) Iridel.FlipScreens();
            double dt = Iridel.AccurateTime() - t0;
            std::fprintf(stderr, "four frames took %.0f ms\n", dt);
            std::exit(dt >= 100 && dt < 104 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "four frames took 10. ms");
    unsetenv("TARNEX_SCRIPT");
}

}  // namespace
