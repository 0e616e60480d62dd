// The level as LoadLevel builds it, and what a second call resets.
#include <gtest/gtest.h>

#include "level_support.h"
#include "pokkel3d.h"

using namespace __TARNEX__;

namespace {

// Starts from a one-object level made by MakeLevel, so the four rows found afterwards must come
// from LoadLevel itself. One lambda holds the expected tables and runs after both calls; between
// them each checked group of values is spoiled, along with others that LoadLevel must leave alone.
TEST(LoadLevel, BuildsTheLevelAndResetsOnlyWhatItSets) {
    const pokkeltest::Object nothing[] = {{pokkeltest::kUnit, 1, 2, 3, 4}};
    pokkeltest::MakeLevel(nothing, 1, 0, 0, 0);

    const double typ[4][4] = {{30, -1, 0, 0}, {30, -1, 0, 0}, {31, 31, 0, 0}, {32, 32, 1, 1}};
    const double pos[4][4] = {{6, 4, 0, 0}, {12, 8, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    auto expect_level = [&](const char* when) {
        // These two assertions keep the loops below from indexing rows that do not exist. A failed
        // ASSERT leaves only the lambda, so the test itself goes on to its next statement.
        ASSERT_EQ(BOUNDS(obj_typ, 0), 4) << when;
        ASSERT_EQ(BOUNDS(obj_pos, 0), 4) << when;
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(obj_typ(i, k), typ[i][k])
                    << when << ", obj_typ(" << i << ", " << k << ")";
                EXPECT_EQ(obj_pos(i, k), pos[i][k])
                    << when << ", obj_pos(" << i << ", " << k << ")";
            }
        EXPECT_EQ(ply_typ(0, 0), 1) << when;
        EXPECT_EQ(ply_typ(0, 1), 1) << when;
        EXPECT_EQ(ply_pos(0, 0), 5) << when;
        EXPECT_EQ(ply_pos(0, 1), 13) << when;
        EXPECT_EQ(cam_pos(0), 15) << when;
        EXPECT_EQ(cam_pos(1), 25) << when;
        EXPECT_EQ(cam_pos(2), 15) << when;
    };
    LoadLevel(0);
    expect_level("first call");

    // Play changes the tables; a second call (with any argument) rebuilds the
    // objects, the player's x and y and the camera offset, nothing else.
    obj_pos(0, 1) = 99;
    obj_typ(3, 3) = 0;
    ply_pos(0, 0) = -7;
    ply_pos(0, 1) = -8;
    ply_pos(0, 2) = -9;
    ply_pos(0, 3) = 45;
    ply_vel(0, 1) = -3;
    ply_typ(0, 2) = 4;
    ply_typ(0, 3) = 0.5;
    cam_pos(0) = cam_pos(1) = cam_pos(2) = 1;
    cam_pos(3) = 20;
    LoadLevel(7);
    expect_level("second call");
    // From here on the expected values are the ones written before the second call, so a LoadLevel
    // that cleared whole rows would fail.
    EXPECT_EQ(ply_pos(0, 2), -9);
    EXPECT_EQ(ply_pos(0, 3), 45);
    EXPECT_EQ(ply_vel(0, 1), -3);
    EXPECT_EQ(ply_typ(0, 2), 4);
    EXPECT_EQ(ply_typ(0, 3), 0.5);
    EXPECT_EQ(cam_pos(3), 20);
}

}  // namespace
