// Numeric commands in degrees and the ISAAC generator.
#include <gtest/gtest.h>
#include <tarnex/mathcmds.h>

#include <cmath>
#include <vector>

using namespace __TARNEX__;

namespace {

// Seeds as start-up does: on the generator's state of program start (all
// zero), since seeding folds the last results in.
void SeedFresh(std::uint32_t seed) {
    __g_ctx = randctx{};
    Hksrand(seed);
}

TEST(MathCommands, DegreesThroughTheSevenDecimalConstant) {
    // A tolerance of 0 demands the exact value. The conversion constant leaves ATAN 1,0 just short
    // of 90, yet ASIN 1 must be exactly 90, so the ends of the range cannot go through the same
    // conversion. Arguments beyond 1 or -1 give the result of the nearer end. ATAN takes both
    // coordinates, which lets ATAN 0,-1 reach the half turn.
    struct Case {
        const char* what;
        double got, want, tolerance;
    } cases[] = {
        {"SIN 90", SIN(90), 1.0, 0},
        {"COS 180", COS(180), -1.0, 0},
        {"TAN 45", TAN(45), 1.00000000036, 1e-11},
        {"SIN 30", SIN(30), 0.500000000104, 1e-12},
        {"ATAN 1,0", ATAN(1, 0), 89.99999997945, 1e-10},
        {"ATAN 0,-1", ATAN(0, -1), 179.9999999589, 1e-9},
        {"ATAN -1,0", ATAN(-1, 0), -89.99999997945, 1e-10},
        {"ASIN 1", ASIN(1), 90, 0},
        {"ASIN 2", ASIN(2), 90, 0},
        {"ASIN -3", ASIN(-3), -90, 0},
        {"ACOS -1", ACOS(-1), 180, 0},
        {"ACOS 1", ACOS(1), 0, 0},
        {"ASIN 0.5", ASIN(0.5), 29.99999999315, 1e-10},
        {"ABS -3", ABS(-3), 3, 0},
        {"SQR 16", SQR(16), 4, 0},
        {"POW 2,10", POW(2, 10), 1024, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, c.tolerance) << c.what;
    // NaN is unequal to everything, itself included, so it cannot stand in the table.
    EXPECT_TRUE(std::isnan(SQR(-1)));
}

// The sign follows the first operand: -7 MOD 3 is -1. A divisor of 0.5 is cut to 0, and a zero
// divisor gives 0. The last case matters because dividing the lowest 32-bit integer by -1
// overflows.
TEST(MathCommands, ModTruncatesBothOperands) {
    struct Case {
        double a, b, want;
    } cases[] = {{7, 3, 1},   {-7, 3, -1},           {7, -3, 1}, {7.9, 3.9, 1}, {5, 0, 0},
                 {5, 0.5, 0}, {-2147483648.0, -1, 0}};
    for (const Case& c : cases) EXPECT_EQ(MOD(c.a, c.b), c.want) << c.a << " MOD " << c.b;
}

// Values of an independent implementation of the seeding and generation steps.
TEST(Random, SeededSequenceIsTheGenerators) {
    SeedFresh(12345);
    // Seeding leaves a full block of 256 results ready, from which the next calls draw.
    EXPECT_EQ(__g_ctx.randcnt, 256u);
    const std::uint32_t want[] = {0xc79536ee, 0xf1c4793d, 0xc0bcf2a7, 0x8b207367, 0xbdd9d687};
    for (std::uint32_t w : want) EXPECT_EQ(Hkrand(), w);
    SeedFresh(0);
    EXPECT_EQ(Hkrand(), 0x52f1b2dau);
}

TEST(Random, SameSeedSameRndSequenceAndRanges) {
    auto run = [](std::uint32_t seed) {
        // Without the fresh state a second run with the same seed would start from the leftovers
        // of the first and differ.
        SeedFresh(seed);
        std::vector<double> v;
        for (int i = 0; i < 200; ++i) v.push_back(RND(100));
        return v;
    };
    EXPECT_EQ(run(777), run(777));
    EXPECT_NE(run(777), run(778));
    SeedFresh(99);
    bool seen[3] = {false, false, false};
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(RND(0), 0);
        double r1 = RND(1);
        EXPECT_TRUE(r1 == 0 || r1 == 1);
        double r = RND(2.9);
        // The limit is cut to 2 and can itself be drawn. This check has to stop the test, since r
        // is the index into the three flags below.
        ASSERT_TRUE(r == 0 || r == 1 || r == 2) << r;
        seen[int(r)] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

}  // namespace
