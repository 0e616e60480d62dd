// FixedDeque against std::deque as a model, plus its refusals.
#include "pathfinding/fixeddeque.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

namespace __TARNEX__ {
namespace {

void ExpectSame(FixedDeque<int>& d, const std::deque<int>& model) {
    ASSERT_EQ(d.size(), model.size());
    EXPECT_EQ(d.isEmpty(), model.empty());
    for (std::uint32_t i = 0; i < model.size(); ++i) ASSERT_EQ(d[i], model[i]) << "index " << i;
    if (!model.empty()) {
        EXPECT_EQ(d.back(), model.back());
    }
}

// Inserts and removes at the head, the tail and the middle, wrapping around
// the ring many times, and compares every step with the model.
TEST(FixedDeque, MatchesModelUnderMixedOperations) {
    constexpr std::uint32_t kCap = 7;
    FixedDeque<int> d;
    ASSERT_TRUE(d.allocate(kCap));
    std::deque<int> model;
    std::mt19937 rng(12345);
    for (int step = 0; step < 5000; ++step) {
        const std::uint32_t n = static_cast<std::uint32_t>(model.size());
        const int op = static_cast<int>(rng() % 4);
        const int value = step;
        if (op < 2) {
            // Positions 0 (head), n (tail) and the middle, about equally often.
            const std::uint32_t kind = rng() % 3;
            const std::uint32_t at = kind == 0 ? 0 : kind == 1 ? n : (n ? rng() % (n + 1) : 0);
            const bool ok = d.insert(at, value);
            ASSERT_EQ(ok, n < kCap) << "step " << step;
            if (ok) model.insert(model.begin() + at, value);
        } else if (op == 2) {
            if (n == 0) {
                EXPECT_FALSE(d.remove(0));
                continue;
            }
            const std::uint32_t kind = rng() % 3;
            const std::uint32_t at = kind == 0 ? 0 : kind == 1 ? n - 1 : rng() % n;
            ASSERT_TRUE(d.remove(at));
            model.erase(model.begin() + at);
        } else if (n && rng() % 2) {
            ASSERT_TRUE(d.popBack());
            model.pop_back();
        } else if (d.pushBack(value)) {
            model.push_back(value);
        } else {
            ASSERT_EQ(n, kCap);
        }
        ExpectSame(d, model);
    }
}

TEST(FixedDeque, RefusesFullInsertsAndIndicesBeyondTheSize) {
    FixedDeque<int> d;
    ASSERT_TRUE(d.allocate(3));
    EXPECT_FALSE(d.popBack());
    EXPECT_FALSE(d.remove(0));
    EXPECT_FALSE(d.insert(1, 9));  // beyond the size of an empty deque
    ASSERT_TRUE(d.insert(0, 1));
    ASSERT_TRUE(d.insert(0, 0));   // head, wraps below slot 0
    ASSERT_TRUE(d.insert(1, 5));   // middle
    EXPECT_FALSE(d.insert(0, 7));  // full: head, tail and middle all refused
    EXPECT_FALSE(d.insert(3, 7));
    EXPECT_FALSE(d.insert(1, 7));
    EXPECT_FALSE(d.remove(3));
    ExpectSame(d, {0, 5, 1});

    d.clear();
    EXPECT_TRUE(d.isEmpty());
    EXPECT_TRUE(d.pushBack(4));
    ExpectSame(d, {4});

    FixedDeque<int> none;
    ASSERT_TRUE(none.allocate(0));
    EXPECT_FALSE(none.pushBack(1));
    EXPECT_FALSE(none.insert(0, 1));
}

}  // namespace
}  // namespace __TARNEX__
