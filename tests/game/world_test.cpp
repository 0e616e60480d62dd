// The world queries against a level of boxes built in memory (no window).
#include <gtest/gtest.h>

#include "level_support.h"
#include "pokkel3d.h"

using namespace __TARNEX__;
using namespace pokkeltest;

namespace {

TEST(Collision, BoxAgainstSolidObjectsOnly) {
    // Ground top at 0; a unit box spanning x 4..6, y 1..3; a water volume
    // the player stands in, which never blocks.
    const Object level[] = {
        {kPool, -20, 0.5, 0, 0, true}, {kGround, 0, 0, 0, 0}, {kUnit, 5, 2, 0, 0}};
    struct Case {
        const char* name;
        double x, y, dx, dy, dz, want;
    } cases[] = {
        {"free above the ground", 0, 0.5, 0, 0, 0, 0},
        {"lowered into the ground", 0, 0.5, 0, -0.6, 0, 1},
        {"moved into the block", 3, 0.5, 0.5, 0, 0, 1},
        {"edge 0.01 short of the block", 3, 0.5, 0.24, 0, 0, 0},
        {"standing 0.1 over the block's top", 5, 3.1, 0, 0, 0, 0},
        {"sunk 0.1 into the block's top", 5, 2.9, 0, 0, 0, 1},
        {"inside the water only", -20, 0.2, 0, 0, 0, 0},
        {"beside the block in z", 5, 1.5, 0, 0, 1.8, 0},
    };
    MakeLevel(level, 3, 0, 0, 0);
    for (const Case& c : cases) {
        ply_pos(0, 0) = c.x;
        ply_pos(0, 1) = c.y;
        ply_pos(0, 2) = 0;
        EXPECT_EQ(Collision(0, c.dx, c.dy, c.dz), c.want) << c.name;
    }
}

TEST(Collision, OnGroundLooksTwoTenthsDown) {
    const Object level[] = {{kGround, 0, 0, 0, 0}};
    MakeLevel(level, 1, 0, 0, 0);
    const struct { double y, want; } cases[] = {{0.1, 1}, {0.19, 1}, {0.21, 0}, {0.5, 0}, {0.0, 1}};
    for (const auto& c : cases) {
        ply_pos(0, 1) = c.y;
        EXPECT_EQ(OnGround(0), c.want) << "feet at " << c.y;
    }
}

TEST(StepUpToGround, LiftsOntoALowLedgeOnly) {
    // A ledge 0.3 high whose edge the player's box overlaps.
    const Object level[] = {{kGround, 0, 0, 0, 0}, {kLedge, 0, 0, 0, 0}};
    struct Case {
        const char* name;
        double h, want;
    } cases[] = {{"lift enough", 0.5, 1}, {"just enough", 0.31, 1}, {"too low", 0.29, 0}};
    for (const Case& c : cases) {
        MakeLevel(level, 2, 0.5, 0, 0);
        ply_vel(0, 1) = -3;
        ASSERT_EQ(Collision(0, 0, 0, 0), 1);
        EXPECT_EQ(StepUpToGround(0, c.h), c.want) << c.name;
        if (c.want == 1) {
            // The smallest lift that frees the box, to within the resolution:
            // the box still overlaps the ledge by less than 0.01.
            EXPECT_GT(ply_pos(0, 1), 0.29) << c.name;
            EXPECT_LE(ply_pos(0, 1), 0.3 + 1e-6) << c.name;
            EXPECT_EQ(Collision(0, 0, 0.01, 0), 0) << c.name;
            EXPECT_EQ(ply_vel(0, 1), 0) << c.name;
        } else {
            EXPECT_EQ(ply_pos(0, 1), 0) << c.name;
            EXPECT_EQ(ply_vel(0, 1), -3) << c.name;
        }
    }
}

TEST(StepUpToGround, FreePlayerAndTheResolution) {
    // Nothing around: every probe is free.
    const Object level[] = {{kGround, 0, 0, 0, 0}};
    struct Case {
        const char* name;
        double h, want;
    } cases[] = {
        {"h at the resolution: no probe", 0.005, 0},
        {"h below it", 0.001, 0},
        {"negative h", -1, 0},
        {"h just above it: one free probe", 0.0051, 1},
        {"step halves to exactly the resolution", 0.01, 0},
        {"free at every lift", 1, 1},
    };
    for (const Case& c : cases) {
        MakeLevel(level, 1, 0, 5, 0);
        ply_vel(0, 1) = 2;
        EXPECT_EQ(StepUpToGround(0, c.h), c.want) << c.name;
        EXPECT_EQ(ply_pos(0, 1), 5) << c.name;
        EXPECT_EQ(ply_vel(0, 1), c.want == 1 ? 0 : 2) << c.name;
    }
}

TEST(FindYShadow, HighestOfTheNearestCrossings) {
    // Ground top at 0 (bottom at -1); a unit box hanging at y 4..6 over the origin.
    const Object level[] = {{kGround, 0, 0, 0, 0}, {kUnit, 0, 5, 0, 0}};
    const Object reversed[] = {{kUnit, 0, 5, 0, 0}, {kGround, 0, 0, 0, 0}};
    struct Case {
        const char* name;
        double x, y, z, want;
    } cases[] = {
        {"open ground", 0, 1, 10, 0},
        {"in the air over the ground", 0, 30, 10, 0},
        {"under the overhang: its underside", 0, 1, 0, 4},
        {"on top of the block", 0, 6, 0, 6},
        {"between block top and ground", 0, 7, 0, 6},
        {"off the level: feet plus one", 100, 3, 0, 4},
    };
    for (const Object* objects : {level, reversed})
        for (const Case& c : cases) {
            MakeLevel(objects, 2, c.x, c.y, c.z);
            EXPECT_NEAR(FindYShadow(0), c.want, 1e-4) << c.name;
        }
}

TEST(InWater, NearestCrossingOfTheWaterAbove) {
    // Water surface x, z -10..10 at y 0; a solid slab under it is not water.
    const Object level[] = {{kSlab, 0, -3, 0, 0}, {kPool, 0, 0, 0, 0, true}};
    struct Case {
        const char* name;
        double x, y, z, want;
    } cases[] = {
        {"just under the surface", 0, -1, 0, 1},
        {"above it", 0, 1, 0, 0},
        {"exactly on it", 0, 0, 0, 0},
        {"beside the pool", 20, -1, 0, 0},
        {"deep down, inside the slab", 3, -2.5, 3, 1},
    };
    MakeLevel(level, 2, 0, 0, 0);
    for (const Case& c : cases) EXPECT_EQ(InWater(c.x, c.y, c.z), c.want) << c.name;

    // A solid object alone never answers.
    const Object solid[] = {{kPool, 0, 0, 0, 0, false}};
    MakeLevel(solid, 1, 0, 0, 0);
    EXPECT_EQ(InWater(0, -1, 0), 0);
}

TEST(Queries, ObjectsArePlacedWithTheirTurn) {
    // The ledge (x 0..10 from its origin) turned by 180 degrees lies at x -10..0.
    const Object turned[] = {{kLedge, 0, 0, 0, 180}};
    MakeLevel(turned, 1, -5, 0.1, 0);
    EXPECT_EQ(Collision(0, 0, 0, 0), 1);
    EXPECT_NEAR(FindYShadow(0), 0.3, 1e-4);
    ply_pos(0, 0) = 5;
    EXPECT_EQ(Collision(0, 0, 0, 0), 0);
}

}  // namespace
