// The frame limiter and the frame timers, on a clock the test drives.
#include <gtest/gtest.h>
#include <tarnex/frame.h>
#include <tarnex/gfx2d.h>

#include <cmath>

#include "gfx2d/opengliridel.h"
#include "platform/platform.h"

using namespace __TARNEX__;

namespace {

// Microseconds; every reading advances the clock by g_tick.
double g_now = 0;
double g_tick = 0;
int g_reads = 0;
// Returns the time before the step, so after a call the last value handed out is g_now minus
// g_tick. Fractions of a microsecond are cut off.
std::uint64_t FakeCounter() {
    ++g_reads;
    double t = g_now;
    g_now += g_tick;
    return static_cast<std::uint64_t>(t);
}
// A million counts a second make one count one microsecond, the unit of g_now.
const plat::Clock kFake = {&FakeCounter, 1000000};

class Limiter : public ::testing::Test {
protected:
    // The clock is exchanged before SetupAccurateTimer here and in TearDown, so that the timer is
    // set up on the clock it will then read.
    void SetUp() override {
        plat::SetClock(&kFake);
        Iridel.SetupAccurateTimer();
        g_now = 0;
        g_tick = 0;
        g_reads = 0;
    }
    void TearDown() override {
        plat::SetClock(nullptr);
        Iridel.SetupAccurateTimer();
    }
    // Takes milliseconds and stores microseconds. With the default tick of 0 the clock stands
    // still, so a test in which the limiter has to wait must pass a tick, or the wait would not
    // end.
    static void AtMs(double ms, double tickMs = 0) {
        g_now = ms * 1000;
        g_tick = tickMs * 1000;
    }
};

TEST_F(Limiter, IntervalFromFramesPerSecond) {
    // Rates of 0 and below do not divide: they give the fixed interval of 2 ms. LIMITFPS cuts its
    // argument to a whole number first, so 60.9 acts as 60, and NaN ends up at the same 2 ms.
    struct Case {
        int fps;
        double interval;
    } cases[] = {{60, 1000.0 / 60}, {30, 1000.0 / 30}, {65535, 1000.0 / 65535}, {0, 2}, {-1, 2}};
    for (const Case& c : cases) {
        Iridel.SetMaxFPS(c.fps);
        EXPECT_DOUBLE_EQ(Iridel.m_frameInterval, c.interval) << c.fps;
    }
    LIMITFPS(60.9);
    EXPECT_DOUBLE_EQ(Iridel.m_frameInterval, 1000.0 / 60);
    LIMITFPS(std::nan(""));
    EXPECT_DOUBLE_EQ(Iridel.m_frameInterval, 2);
}

TEST_F(Limiter, WaitsPastTheNextFrameTime) {
    Iridel.SetMaxFPS(10);  // 100 ms
    Iridel.m_nextFrameTime = 100;
    AtMs(50, 0.5);
    double waited = Iridel.FlipScreens();
    double now = g_now / 1000 - 0.5;  // the last reading
    EXPECT_GT(now, 100);
    EXPECT_LE(now, 101);
    // The result is the time waited plus 1. If the last reading is 100.5, the wait from 50 took
    // 50.5 and the result is 51.5.
    EXPECT_NEAR(waited, 1 + (now - 50), 1e-9);
    // The next slot is counted from the old slot, 100 + 100, and not from the moment the wait
    // ended. This keeps overshoot from adding up over the frames.
    EXPECT_DOUBLE_EQ(Iridel.m_nextFrameTime, 200);
}

TEST_F(Limiter, LateFrameBuildsNoDebt) {
    Iridel.SetMaxFPS(100);  // 10 ms
    Iridel.m_nextFrameTime = 100;
    // From 100 in steps of 10, the slots up to 150 are already past at 155, so the next is 160.
    // Had the limiter moved on by one step only, to 110, the following frames would run without
    // waiting until they caught up.
    AtMs(155);  // 55 ms late, clock standing still
    Iridel.FlipScreens();
    EXPECT_DOUBLE_EQ(Iridel.m_nextFrameTime, 160) << "the first whole interval at or after now";
    AtMs(158, 0.25);
    Iridel.FlipScreens();
    EXPECT_GT(g_now / 1000, 160) << "the next frame still waits for its slot";
    EXPECT_DOUBLE_EQ(Iridel.m_nextFrameTime, 170);
}

TEST_F(Limiter, HighestRateStillReturns) {
    // 1000 / 2147483647 ms a frame: a clock a day on from the next frame
    // time is some 10^14 intervals ahead.
    const double day = 86400000;
    // The interval is about 4.7e-7 ms, so adding it one step at a time across a day would take far
    // too long. The next frame time has to be calculated directly.
    LIMITFPS(2147483647);
    Iridel.m_nextFrameTime = 0;
    AtMs(day);
    SHOWSCREEN();
    EXPECT_GE(Iridel.m_nextFrameTime, day);
    EXPECT_LT(Iridel.m_nextFrameTime, day + 2 * Iridel.m_frameInterval);
}

TEST_F(Limiter, LateFrameLandsWhereSteppingWould) {
    struct Case {
        double interval, next, now;
    } cases[] = {{10, 100, 155},        {10, 100, 160},       {1000.0 / 60, 50, 1234.5},
                 {1000.0 / 7, 0, 9999}, {0.3, 17.1, 1000.05}, {2, 8, 8.5}};
    for (const Case& c : cases) {
        // The reference adds one interval before it compares, so even a frame on time moves on. It
        // stops when the slot equals now: from 100 with interval 10 and now 160, the answer is 160
        // and not 170.
        double stepped = c.next + c.interval;
        while (stepped < c.now) stepped += c.interval;
        Iridel.m_frameInterval = c.interval;
        Iridel.m_nextFrameTime = c.next;
        Iridel.AdvanceFrameTime(c.now);
        // The many small additions of the reference gather rounding errors, hence a tolerance that
        // grows with the time. The check against now below has none: the slot may not lie in the
        // past even by a rounding error.
        EXPECT_NEAR(Iridel.m_nextFrameTime, stepped, 1e-9 * c.now)
            << c.interval << " " << c.next << " " << c.now;
        EXPECT_GE(Iridel.m_nextFrameTime, c.now);
    }
}

TEST_F(Limiter, OnTimeFrameAdvancesByOneInterval) {
    Iridel.SetMaxFPS(50);  // 20 ms
    Iridel.m_nextFrameTime = 40;
    // At 40.5 the slot at 40 has passed, so the standing clock is enough here. The next slot is
    // 60, not 60.5.
    AtMs(40.5);
    double waited = Iridel.FlipScreens();
    EXPECT_DOUBLE_EQ(Iridel.m_nextFrameTime, 60);
    EXPECT_DOUBLE_EQ(waited, 1);  // no wait at all
}

TEST_F(Limiter, TimersFollowTheShowScreenStamps) {
    Iridel.SetMaxFPS(1000);
    AtMs(1000);
    __g_FirstTime = __g_LastTime = __g_ThisTime = 1000;  // as start-up leaves them
    // With the next frame time at 0, both SHOWSCREEN calls come late and return without waiting on
    // the standing clock.
    Iridel.m_nextFrameTime = 0;
    AtMs(1030);
    EXPECT_DOUBLE_EQ(GETTIMER(), 30) << "before the second frame: time since start-up";
    SHOWSCREEN();  // stamps 1030
    EXPECT_DOUBLE_EQ(__g_LastTime, 1000);
    EXPECT_DOUBLE_EQ(__g_ThisTime, 1030);
    AtMs(1062);
    SHOWSCREEN();  // stamps 1062
    AtMs(1063);
    // Each SHOWSCREEN moves the previous stamp to __g_LastTime. After stamps at 1030 and 1062 the
    // timer counts from 1030, which gives 33 at 1063. GETTIMERALL counts from __g_FirstTime
    // instead: 1064 - 1000 = 64.
    EXPECT_DOUBLE_EQ(GETTIMER(), 1063 - 1030) << "the last frame plus the time since";
    AtMs(1064);
    EXPECT_DOUBLE_EQ(GETTIMER(), 1064 - 1030) << "growing within a frame";
    EXPECT_DOUBLE_EQ(GETTIMERALL(), 64);
    // The clock is now set back on purpose, to bring the difference from 1030 down to 0.25, then
    // to 0 and to -30.
    AtMs(1030.25);
    EXPECT_DOUBLE_EQ(GETTIMER(), 0.25) << "a positive difference below 1 stays";
    AtMs(1030);
    EXPECT_DOUBLE_EQ(GETTIMER(), 1) << "no positive difference gives 1";
    AtMs(1000);
    EXPECT_DOUBLE_EQ(GETTIMER(), 1);
}

TEST_F(Limiter, ScreenSizeIsTheSettingEvenAfterViewport) {
    __WY_RESX = 640;
    __WY_RESY = 480;
    VIEWPORT(10, 20, 100, 50);
    double w = 0, h = 0;
    GETSCREENSIZE(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
}

}  // namespace
