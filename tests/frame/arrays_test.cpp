// Arrays: sizes, strides, element positions, and the accesses that end the program.
#include <gtest/gtest.h>
#include <tarnex/arrays.h>
#include <tarnex/frame.h>

#include <cmath>

#include "support/tempdir.h"

using namespace __TARNEX__;
using tarnex_test::LogLines;
using tarnex_test::PrivateTempDir;
using tarnex_test::ReadFile;

namespace {

TEST(Arrays, DimSizesStridesAndBounds) {
    WyIntArray a;
    DIM(a, 4, 3);
    EXPECT_EQ(a.Dimensions(), 2);
    EXPECT_EQ(a.Stride(1), 4);
    EXPECT_EQ(a.Stride(2), 12);
    EXPECT_EQ(a.Stride(3), 0);  // after the first size of 0 every stride is 0
    struct Case {
        double dim, size;
    } bounds[] = {{0, 4}, {1, 3}, {2, 0}, {7, 0}, {8, 0}, {-1, 0}, {1.9, 3}, {std::nan(""), 0}};
    for (const Case& c : bounds) EXPECT_EQ(BOUNDS(a, c.dim), c.size) << c.dim;

    a(1, 2) = 42;
    EXPECT_EQ(a.Data()[9], 42);     // (1, 2) is the tenth element
    a(3, 0, 0, 5, 7, 1, 2, 3) = 7;  // strides 3..7 are 0: later indices have no effect
    EXPECT_EQ(a(3, 0), 7);

    DIM(a, 2.7, 3);  // 8.1 elements truncated to 8, sizes 2 and 3
    EXPECT_EQ(a.ElementCount(), 8);
    EXPECT_EQ(BOUNDS(a, 0), 2);
    EXPECT_EQ(a(1, 2), 0);      // re-dimensioning clears
    EXPECT_EQ(a(1.9, 2.9), 0);  // 1.9 < 2 passes the check

    for (double d : {0.0, -5.0}) {
        DIM(a, d);
        EXPECT_EQ(a.ElementCount(), 1);
        EXPECT_EQ(BOUNDS(a, 0), 1);
    }
    DIM(a, 2, 0, 0, 0, 0, 0, 0, 3);  // dimension count follows the last non-zero size
    EXPECT_EQ(a.Dimensions(), 8);
}

TEST(Arrays, StringElementsStartEmptyAndRedimClears) {
    WyStrArray s;
    DIM(s, 3, 2);
    EXPECT_STREQ(s(2, 1).c_str(), "");
    s(2, 1) = "hi";
    EXPECT_STREQ(s.Data()[5].c_str(), "hi");
    DIM(s, 3, 2);
    EXPECT_STREQ(s(2, 1).c_str(), "");
}

// Each bad access ends the program with code 0 and, with debugging on, the
// end-of-run record naming its error number.
struct FatalCase {
    const char* name;
    void (*access)();
    const char* error;
};

WyIntArray g_never;
WyIntArray g_two;

const FatalCase kFatal[] = {
    {"never dimensioned", [] { g_never(0) = 1; }, "8"},
    {"index at the size",
     [] {
         DIM(g_two, 4, 3);
         g_two(4, 0) = 1;
     },
     "9"},
    {"second index at its size",
     [] {
         DIM(g_two, 4, 3);
         g_two(0, 3) = 1;
     },
     "9"},
    {"negative fraction",
     [] {
         DIM(g_two, 4, 3);
         g_two(-0.5, 0) = 1;
     },
     "9"},
    {"truncated size",
     [] {
         DIM(g_two, 2.7, 3);
         g_two(2, 0) = 1;
     },
     "9"},
    {"index past the sized dimensions",
     [] {
         DIM(g_two, 4);
         g_two(0, 1) = 1;
     },
     "9"},
    // A negative size is checked like any other: no index is below it.
    {"negative size",
     [] {
         DIM(g_two, 4, -2, 3);
         g_two(0, 0, 0) = 1;
     },
     "9"},
    {"negative size, later index",
     [] {
         DIM(g_two, 4, -2, 3);
         g_two(0, 0, 1) = 1;
     },
     "9"},
    {"no storage", [] { DIM(g_two, 1e300); }, "7"},
};

TEST(ArraysDeathTest, BadAccessEndsTheProgramWithItsErrorNumber) {
    for (const FatalCase& c : kFatal) {
        PrivateTempDir tmp;
        EXPECT_EXIT(
            {
                __WY_DEBUG = 1;
                __g_debugline = 12;
                c.access();
                std::exit(3);  // not reached
            },
            ::testing::ExitedWithCode(0), "")
            << c.name;
        auto lines = LogLines(ReadFile(tmp.ErrorLogPath()));
        // No ASSERT in the loop: on Windows the child of each death test runs
        // the loop again up to its own case, past the checks of the earlier ones.
        EXPECT_EQ(lines.size(), 5u) << c.name;
        if (lines.size() != 5u) continue;
        EXPECT_EQ(lines[0], "-End On Line");
        EXPECT_EQ(lines[1], c.error) << c.name;
        EXPECT_EQ(lines[2], "12") << c.name;  // the debug line when it failed
        EXPECT_EQ(lines[3], "12");
        EXPECT_EQ(lines[4], "0");
    }
}

}  // namespace
