// One frame of the player physics on a level of boxes (no window): 60 ms
// frames, so the time step is 0.1.
#include <gtest/gtest.h>

#include <cmath>

#include "level_support.h"
#include "pokkel3d.h"
#include "support/platform_compat.h"

using namespace __TARNEX__;
using namespace pokkeltest;

namespace {

constexpr double kNaN = NAN;  // "not checked"

// Each entry gives a mesh, its offset, its turn and, optionally, a water flag. The ground mesh
// spans y -1..0, so an offset of 0 puts the walking surface at 0 and an offset of -5 puts the
// pool's floor at -5.
const Object kFlat[] = {{kGround, 0, 0, 0, 0}};
// Ground top at 0, a ledge 0.3 high from x = 0 on.
const Object kWithLedge[] = {{kGround, 0, 0, 0, 0}, {kLedge, 0, 0, 0, 0}};
// Ground top at 0, a slab 1 high from x = 0 to 10.
const Object kWithSlab[] = {{kGround, 0, 0, 0, 0}, {kSlab, 5, 0, 0, 0}};
// Ground top at 0, a unit box spanning x 1..3, y 1.5..3.5.
const Object kWithWall[] = {{kGround, 0, 0, 0, 0}, {kUnit, 2, 2.5, 0, 0}};
// Ground top at 0, a unit box spanning y 4.5..6.5 over the origin.
const Object kWithCeiling[] = {{kGround, 0, 0, 0, 0}, {kUnit, 0, 5.5, 0, 0}};
// A pool: floor top at -5, water surface at 0.
const Object kPoolLevel[] = {{kGround, 0, -5, 0, 0}, {kPool, 0, 0, 0, 0, true}};

// One row of the table: the state before a single PlayerControl call, the input for it, and the
// state wanted after it. The last two fields have defaults, so a row names them only when it needs
// a looser tolerance or another frame length.
struct Frame {
    const char* name;
    const Object* level;
    // Must equal the length of the array in level, since a bare pointer carries no count.
    int objects;
    double start[3];  // feet
    double vel[3];    // velocity before the frame
    // joy_x 1 is the right arrow, joy_y -1 the up arrow, and jump 1 the key held down.
    double joy_x, joy_y, jump;
    double want_pos[3];  // NaN: not checked
    double want_vel[3];
    // In these rows 0 is standing or a slow fall, 1 steering on the ground, 2 a jump or rise, 3 in
    // the water and 4 a fast fall.
    double want_anim;
    double tol = 1e-6;  // positions found by a stepping search are good to 0.01
    double ms = 60;
};

// Builds the row's level, runs one frame and compares the player's tables with the row. The checks
// are non-fatal and carry the row's name, so one bad row doesn't hide the others.
void RunFrame(const Frame& f) {
    MakeLevel(f.level, f.objects, f.start[0], f.start[1], f.start[2]);
    // Has to follow MakeLevel, which dimensions ply_vel again.
    for (int k = 0; k < 3; ++k) ply_vel(0, k) = f.vel[k];
    PlayerControl(f.ms, f.joy_x, f.joy_y, f.jump);
    for (int k = 0; k < 3; ++k) {
        // A NaN want must be skipped, not compared: no difference from NaN is within a tolerance,
        // so the check would fail for every result.
        if (!std::isnan(f.want_pos[k])) {
            EXPECT_NEAR(ply_pos(0, k), f.want_pos[k], f.tol) << f.name << ", position " << k;
        }
        if (!std::isnan(f.want_vel[k])) {
            // The tolerance stays tight here even in rows that loosen tol: the stepping search
            // moves the position, while the speeds are plain arithmetic.
            EXPECT_NEAR(ply_vel(0, k), f.want_vel[k], 1e-6) << f.name << ", velocity " << k;
        }
    }
    EXPECT_EQ(ply_typ(0, 2), f.want_anim) << f.name << ", animation";
}

TEST(PlayerControl, OneFrame) {
    // Gravity's change of speed in one 0.1 step: 0.981 normally, and 2.943 when the player rises
    // with the jump key released.
    const double g = 9.81 * 0.1, g3 = 29.43 * 0.1;
    // The wanted numbers follow one order: the speed is updated first, then the position moves by
    // the new speed. On land a step keeps 0.6 of the horizontal speed and steering adds 0.7;
    // horizontal moves are scaled by 4, so a start from rest gives 0.1 * 0.7 * 4 = 0.28. In water
    // the horizontal speed keeps 0.2 and the vertical 0.6. The leap's 8.4 is set after the move,
    // which still uses 0.6 * (12 - 0.981) = 6.6114.
    const Frame frames[] = {
        {"rest on the ground", kFlat, 1, {0, 0, 0}, {0, 0, 0}, 0, 0, 0, {0, 0, 0}, {0, 0, 0}, 0},
        {"falling speed cleared on the ground",
         kFlat,
         1,
         {0, 0, 0},
         {0, -3, 0},
         0,
         0,
         0,
         {0, 0, 0},
         {0, 0, 0},
         0},
        {"friction only",
         kFlat,
         1,
         {0, 0, 0},
         {1, 0, -2},
         0,
         0,
         0,
         {0.1 * 0.6 * 4, 0, 0.1 * -1.2 * 4},
         {0.6, 0, -1.2},
         0},
        // Feet 0.005 deep in the ground, as a landing leaves them: the box
        // collides where it stands, and each pass has to step up.
        {"up arrow walks away from the camera",
         kFlat,
         1,
         {0, -0.005, 0},
         {0, 0, 0},
         0,
         -1,
         0,
         {0, -0.005, -0.28},
         {kNaN, 0, -0.7},
         1,
         0.01},
        {"right arrow walks to the right",
         kFlat,
         1,
         {0, -0.005, 0},
         {0, 0, 0},
         1,
         0,
         0,
         {0.28, -0.005, 0},
         {0.7, 0, kNaN},
         1,
         0.01},
        {"diagonal",
         kFlat,
         1,
         {0, -0.005, 0},
         {0, 0, 0},
         1,
         -1,
         0,
         {0.28, -0.005, -0.28},
         {0.7, 0, -0.7},
         1,
         0.01},
        {"a crumb of motion stops on its axis only",
         kFlat,
         1,
         {0, -0.005, 0},
         {1, 0, 1e-4},
         0,
         0,
         0,
         {0.24, -0.005, 0},
         {0.6, 0, 0},
         0,
         0.01},
        {"jump from the ground",
         kFlat,
         1,
         {0, 0, 0},
         {0, 0, 0},
         0,
         0,
         1,
         {0, 0.1 * (12 - g), 0},
         {0, 12 - g, 0},
         2},
        {"rising with the key held: normal gravity",
         kFlat,
         1,
         {0, 5, 0},
         {0, 5, 0},
         0,
         0,
         1,
         {0, 5 + 0.1 * (5 - g), 0},
         {0, 5 - g, 0},
         2},
        {"rising with the key released: triple gravity",
         kFlat,
         1,
         {0, 5, 0},
         {0, 5, 0},
         0,
         0,
         0,
         {0, 5 + 0.1 * (5 - g3), 0},
         {0, 5 - g3, 0},
         2},
        {"no second jump in the air",
         kFlat,
         1,
         {0, 5, 0},
         {0, -1, 0},
         0,
         0,
         1,
         {0, 5 - 0.1 * (1 + g), 0},
         {0, -1 - g, 0},
         0},
        {"falling fast: the falling animation",
         kFlat,
         1,
         {0, 10, 0},
         {0, -5, 0},
         0,
         0,
         0,
         {0, 10 - 0.1 * (5 + g), 0},
         {0, -5 - g, 0},
         4},
        {"terminal speed before the move",
         kFlat,
         1,
         {0, 20, 0},
         {0, -14.5, 0},
         0,
         0,
         0,
         {0, 18.5, 0},
         {0, -15, 0},
         4},
        {"a long frame counts as 180 ms",
         kFlat,
         1,
         {0, 20, 0},
         {0, 0, 0},
         0,
         0,
         0,
         {0, 20 - 0.3 * 0.3 * 9.81, 0},
         {0, -0.3 * 9.81, 0},
         0,
         1e-6,
         5000},
        {"landing lifts onto the ground",
         kFlat,
         1,
         {0, 0.5, 0},
         {0, -10, 0},
         0,
         0,
         0,
         {0, 0, 0},
         {0, 0, 0},
         4,
         0.01},
        {"landing deeper than the fall: back to the start height",
         kFlat,
         1,
         {0, -0.5, 0},
         {0, -1, 0},
         0,
         0,
         0,
         {0, -0.5, 0},
         {0, 0, 0},
         0},
        {"walking steps up a low ledge",
         kWithLedge,
         2,
         {-1, 0, 0},
         {0, 0, 0},
         1,
         0,
         0,
         {-0.72, 0.3, 0},
         {0.7, 0, kNaN},
         1,
         0.01},
        {"walking into a high slab stops",
         kWithSlab,
         2,
         {-0.8, 0, 0},
         {1, 0, 1},
         1,
         0,
         0,
         {-0.8, 0, 0},
         {0, 0, 0},
         1},
        {"a wall in the air stops both horizontal motions",
         kWithWall,
         2,
         {0, 1.5, 0},
         {5, 0, 3},
         0,
         0,
         0,
         {0, 1.5 - 0.1 * g, 0},
         {0, -g, 0},
         0},
        {"the head meets a ceiling",
         kWithCeiling,
         2,
         {0, 0, 0},
         {0, 0, 0},
         0,
         0,
         1,
         {0, 0, 0},
         {0, 0, 0},
         2},
        {"drifting in water: drag",
         kPoolLevel,
         2,
         {0, -4, 0},
         {1, 0, 0},
         0,
         0,
         0,
         {0.1 * 0.2 * 4, -4 - 0.1 * 0.6 * g, 0},
         {0.2, -0.6 * g, 0},
         3},
        {"swimming up with the key held",
         kPoolLevel,
         2,
         {0, -4, 0},
         {0, 0, 0},
         0,
         0,
         1,
         {0, -4 + 0.1 * 0.6 * (12 - g), 0},
         {0, 0.6 * (12 - g), 0},
         3},
        {"the chest leaves the water: a leap",
         kPoolLevel,
         2,
         {0, -2.7, 0},
         {0, 0, 0},
         0,
         0,
         1,
         {0, -2.7 + 0.1 * 0.6 * (12 - g), 0},
         {0, 8.4, 0},
         3},
        {"steering in water also drives the vertical speed",
         kPoolLevel,
         2,
         {0, -4, 0},
         {0, 0, 0},
         0,
         1,
         0,
         {kNaN, -4 + 0.1 * (0.7 - 0.6 * g), 0.28},
         {kNaN, 0.7 - 0.6 * g, 0.7},
         3},
    };
    // Rows are independent, as each one rebuilds its level and sets its own velocity; they can be
    // added or reordered freely.
    for (const Frame& f : frames) RunFrame(f);
}

// Checks the values that drive the drawn figure: ply_typ(0, 2) is the animation, ply_typ(0, 3) the
// time within it, ply_pos(0, 3) the heading and ply_pos(0, 4) the sideways lean, both in degrees.
TEST(PlayerControl, AnimationTimeAndLean) {
    // Jumping: the time runs from 0 at take-off speed to 1 at half of it.
    MakeLevel(kFlat, 1, 0, 0, 0);
    PlayerControl(60, 0, 0, 1);
    // One step of gravity leaves 11.019 of the 12, so the time is already about 0.16 after the
    // first frame.
    EXPECT_NEAR(ply_typ(0, 3), 2 - 2 * (12 - 0.981) / 12, 1e-9);
    MakeLevel(kFlat, 1, 0, 10, 0);
    // Gravity leaves 3.019, below half of 12. The formula would give about 1.5, so this checks
    // that the time is held at 1. At height 10 the held key can't start a new jump.
    ply_vel(0, 1) = 4;
    PlayerControl(60, 0, 0, 1);
    EXPECT_EQ(ply_typ(0, 2), 2);
    EXPECT_EQ(ply_typ(0, 3), 1);

    // Falling swings 0 -> 1 -> 0 over a clock cycle.
    struct {
        // A 60 ms frame advances the clock by 0.05 before it is used: 0.2 becomes 0.25, halfway up
        // the swing. 0.98 passes 1 and wraps to 0.03, which gives 0.06.
        double clock_before, want;
    } swings[] = {{0.2, 0.5}, {0.45, 1}, {0.7, 0.5}, {0.98, 0.06}};
    for (const auto& s : swings) {
        MakeLevel(kFlat, 1, 0, 10, 0);
        // Set after MakeLevel, which puts the clock back to 0.
        g_anim = s.clock_before;
        ply_vel(0, 1) = -6;
        PlayerControl(60, 0, 0, 0);
        EXPECT_EQ(ply_typ(0, 2), 4);
        EXPECT_NEAR(ply_typ(0, 3), s.want, 1e-9) << "clock " << s.clock_before;
    }

    // Walking while the heading still turns toward the steering direction banks.
    MakeLevel(kFlat, 1, 0, 0, 0);
    ply_vel(0, 0) = 1;  // moving along +x, steering toward -z (180 degrees)
    PlayerControl(60, 0, -1, 0);
    // Friction leaves 0.6 of the motion along +x and steering adds -0.7 along z. With 0 degrees at
    // +z and 90 at +x, x is the first argument; the result is about 139.4.
    const double heading = std::atan2(0.6, -0.7) * 180 / M_PI;
    EXPECT_NEAR(ply_pos(0, 3), heading, 1e-4);
    // The lean is 35 degrees times the sine of the angle still to turn: 139.4 - 180 = -40.6, so
    // about -22.8.
    EXPECT_NEAR(ply_pos(0, 4), std::sin((heading - 180) * M_PI / 180) * 35, 1e-4);
    EXPECT_EQ(ply_typ(0, 2), 1);

    // A stopped player keeps its heading.
    MakeLevel(kWithSlab, 2, -0.8, 0, 0);
    // A heading that zero velocity can't produce, since atan2(0, 0) is 0; a recalculation at rest
    // would show.
    ply_pos(0, 3) = 33;
    PlayerControl(60, 0, 0, 0);
    EXPECT_EQ(ply_pos(0, 3), 33);
}

TEST(PlayerControl, CameraOffsetTurnsTheSteering) {
    // Camera on the +x side of the player: the up arrow drives toward -x.
    MakeLevel(kFlat, 1, 0, 0, 0);
    // cam_pos is relative to the player. This replaces MakeLevel's offset of 10 along +z, with
    // which the up arrow drives toward -z.
    cam_pos(0) = 10;
    cam_pos(2) = 0;
    PlayerControl(60, 0, -1, 0);
    EXPECT_NEAR(ply_pos(0, 0), -0.28, 0.01);
    EXPECT_NEAR(ply_pos(0, 2), 0, 1e-6);
    // 270 degrees is -x on the same compass, directly away from the camera.
    EXPECT_NEAR(ang, 270, 1e-6);
}

}  // namespace
