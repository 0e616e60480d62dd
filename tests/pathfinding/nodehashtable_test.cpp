// The node pool and the closed set.
#include "pathfinding/nodehashtable.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace __TARNEX__ {
namespace {

// Exhausts a pool of three, returns one node and allocates again; a pool that failed to allocate,
// or has no node left, answers fetch with null.
TEST(NodeFactory, HandsOutEachNodeOnceAndTakesThemBack) {
    NodeFactory pool;
    EXPECT_FALSE(pool.allocate(0));
    EXPECT_EQ(pool.fetch(), nullptr);

    ASSERT_TRUE(pool.allocate(3));
    pool.release(nullptr);
    pool.release(reinterpret_cast<Node*>(&pool));  // none out: ignored
    std::set<Node*> seen;
    for (int i = 0; i < 3; ++i) {
        Node* n = pool.fetch();
        ASSERT_NE(n, nullptr);
        EXPECT_TRUE(seen.insert(n).second);
    }
    EXPECT_EQ(pool.fetch(), nullptr);

    // The links are pointed at the node itself so that stale ones would show. With every other
    // node still out, the next fetch can only give this one, and its links must be null again.
    Node* back = *seen.begin();
    back->parent = back;
    back->next = back;
    pool.release(back);
    Node* again = pool.fetch();
    EXPECT_EQ(again, back);
    EXPECT_EQ(again->parent, nullptr);
    EXPECT_EQ(again->next, nullptr);

    // A second allocate starts a fresh pool.
    ASSERT_TRUE(pool.allocate(1));
    // Three nodes were still out, yet the count restarts at 0 and the capacity is now one, so the
    // second fetch fails.
    EXPECT_EQ(pool.inUse(), 0u);
    EXPECT_NE(pool.fetch(), nullptr);
    EXPECT_EQ(pool.fetch(), nullptr);
}

// The bit count is rounded down to an even number, because x and y get half each, and held within
// 0 to 24: 15 keeps 14, 31 keeps 24, and -3 keeps 0, which leaves a single bucket.
TEST(NodeHashTable, BitCountRules) {
    const std::pair<int, int> cases[] = {{0, 0},   {1, 0},   {2, 2},   {15, 14}, {16, 16},
                                         {17, 16}, {24, 24}, {25, 24}, {31, 24}, {-3, 0}};
    for (const auto& [asked, kept] : cases) {
        NodeHashTable t;
        ASSERT_TRUE(t.create(asked));
        EXPECT_EQ(t.bits(), kept) << "asked " << asked;
        EXPECT_EQ(t.bucketCount(), 1u << kept) << "asked " << asked;
        EXPECT_TRUE(t.empty());
    }
}

TEST(NodeHashTable, HashTakesLowBitsOfXBelowLowBitsOfY) {
    NodeHashTable t;
    ASSERT_TRUE(t.create(16));
    EXPECT_EQ(t.hash(3, 5), 3u | (5u << 8));
    EXPECT_EQ(t.hash(255, 255), 0xFFFFu);
    EXPECT_EQ(t.hash(256 + 3, 512 + 5), t.hash(3, 5));
    ASSERT_TRUE(t.create(5));  // 4 bits: 2 of each
    // 7 & 3 is 3 and 6 & 3 is 2, so the bucket is 3 + 2 * 4 = 11.
    EXPECT_EQ(t.hash(7, 6), 3u | (2u << 2));
}

struct HashFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(pool.allocate(16));
        ASSERT_TRUE(table.create(4));  // 2 bits each: (0,0), (4,0), (0,4) share a bucket
        for (auto [x, y] :
             std::vector<std::pair<int, int>>{{0, 0}, {4, 0}, {0, 4}, {1, 2}, {3, 3}}) {
            Node* n = pool.fetch();
            n->x = x;
            n->y = y;
            table.add(n);
        }
    }
    // Gathers cells into a set, so bucket order doesn't matter; a node visited twice would go
    // unnoticed here.
    std::set<std::pair<int, int>> Walk() {
        std::set<std::pair<int, int>> cells;
        NodeHashIterator it(table);
        for (Node* n = it.begin(); n; n = it.next()) cells.insert({n->x, n->y});
        return cells;
    }
    // The table links nodes owned by the pool; members are destroyed in reverse order, so the
    // table goes first.
    NodeFactory pool;
    NodeHashTable table;
};

TEST_F(HashFixture, FindDistinguishesCellsOfOneBucketAndRemoveUnlinks) {
    EXPECT_EQ(table.size(), 5u);
    NodeHashIterator it(table);
    EXPECT_EQ(it.find(2, 2), nullptr);
    EXPECT_EQ(it.find(8, 0), nullptr);  // same bucket as (0,0), not present
    Node* mid = it.find(4, 0);          // the middle of a chain of three
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(mid->x, 4);
    it.remove();
    it.remove();  // nothing left to remove
    EXPECT_EQ(table.size(), 4u);
    EXPECT_EQ(it.find(4, 0), nullptr);
    ASSERT_NE(it.find(0, 0), nullptr);
    ASSERT_NE(it.find(0, 4), nullptr);
    EXPECT_EQ(Walk(), (std::set<std::pair<int, int>>{{0, 0}, {0, 4}, {1, 2}, {3, 3}}));
}

TEST_F(HashFixture, WalkVisitsEveryNodeAndRemoveValidEmptiesTheTable) {
    EXPECT_EQ(Walk(), (std::set<std::pair<int, int>>{{0, 0}, {4, 0}, {0, 4}, {1, 2}, {3, 3}}));

    // Remove every other node during one walk, then all the rest.
    NodeHashIterator it(table);
    int visited = 0;
    // removeValid must hand back the following node, or the walk would skip or repeat one. Visits
    // 0, 2 and 4 remove, leaving two of five.
    for (Node* n = it.begin(); n; ++visited) n = (visited % 2 == 0) ? it.removeValid() : it.next();
    EXPECT_EQ(visited, 5);
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(Walk().size(), 2u);
    for (Node* n = it.begin(); n;) n = it.removeValid();
    EXPECT_TRUE(table.empty());
    EXPECT_TRUE(Walk().empty());
}

// Emptying the table this way also gives the nodes back, so the pool's count drops from 5 to 0.
TEST_F(HashFixture, ReleaseAllReturnsEveryNodeToThePool) {
    EXPECT_EQ(pool.inUse(), 5u);
    table.releaseAll(pool);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(pool.inUse(), 0u);
    EXPECT_TRUE(Walk().empty());
}

}  // namespace
}  // namespace __TARNEX__
