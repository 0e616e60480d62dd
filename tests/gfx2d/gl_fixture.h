// gl_fixture.h — a fixture that opens the real window and context once per
// test program; every test starts with a cleared frame, alpha mode 0 and the
// full viewport.
#pragma once

#include <gtest/gtest.h>
#include <tarnex/gfx2d.h>

#include <cstdint>
#include <cstdlib>

#include "gfx2d/opengliridel.h"
#include "gfx2d_support.h"
#include "gl/gl.h"
#include "platform/platform.h"
#include "support/platform_compat.h"

namespace gfx2dtest {

using __TARNEX__::Iridel;

constexpr int kWidth = 320, kHeight = 240;
class GLTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    // The back buffer's colour at (x, y), y from the top, as 0x00BBGGRR.
    static std::uint32_t Pixel(int x, int y);
};

inline void GLTest::SetUpTestSuite() {
    if (Iridel.IsActive()) return;
    setenv("TARNEX_UNATTENDED", "1", 1);
    ASSERT_TRUE(plat::CreateWindow("gfx2d test", 0, 0, kWidth, kHeight));
    plat::ShowWindow();
    static char windowToken;
    Iridel.Init(&windowToken, kWidth, kHeight, 0, 1000);
    Iridel.DoWindowed();
}

inline void GLTest::SetUp() {
    ASSERT_TRUE(Iridel.IsActive());
    __TARNEX__::ALPHAMODE(0);
    Iridel.Make2DViewport(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

inline std::uint32_t GLTest::Pixel(int x, int y) {
    std::uint8_t p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
}

}  // namespace gfx2dtest
