// FINDPATH and the planner: searches on small grids.
#include <gtest/gtest.h>
#include <tarnex/pathfinding.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pathfinding/astarplanner.h"

namespace __TARNEX__ {
namespace {

using Cells = std::vector<std::pair<int, int>>;

// Rows of a grid as text: '.' costs 1, '#' blocks, a digit costs that digit.
void MakeMap(WyIntArray& map, const std::vector<std::string>& rows) {
    const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    DIM(map, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const char c = rows[y][x];
            map(x, y) = c == '.' ? 1 : c == '#' ? 0 : c - '0';
        }
}

Cells PathOf(WyIntArray& path, int count) {
    Cells cells;
    for (int i = 0; i < count; ++i)
        cells.push_back({static_cast<int>(path(i, 0)), static_cast<int>(path(i, 1))});
    return cells;
}

// Marks a path array so that a test can tell whether FINDPATH touched it.
void Prefill(WyIntArray& path) {
    DIM(path, 3, 2);
    path(0, 0) = 7;
    path(2, 1) = 9;
}

void ExpectPrefilled(const WyIntArray& path_) {
    WyIntArray& path = const_cast<WyIntArray&>(path_);
    EXPECT_EQ(BOUNDS(path, 0), 3);
    EXPECT_EQ(BOUNDS(path, 1), 2);
    EXPECT_EQ(path(0, 0), 7);
    EXPECT_EQ(path(2, 1), 9);
}

struct PathCase {
    const char* name;
    std::vector<std::string> rows;
    double sx, sy, gx, gy;
    Cells expected;
};

TEST(FindPath, FindsThePathsOfSmallGrids) {
    const PathCase cases[] = {
        {"corridor 3x1", {"..."}, 0, 0, 2, 0, {{0, 0}, {1, 0}, {2, 0}}},
        {"coordinates truncated toward zero",
         {"..."},
         0.9,
         -0.5,
         2.7,
         0.2,
         {{0, 0}, {1, 0}, {2, 0}}},
        {"backwards", {"..."}, 2, 0, 0, 0, {{2, 0}, {1, 0}, {0, 0}}},
        // Diagonal moves are never taken: the corner is walked cell by cell.
        {"L-shaped corridor",
         {"...", "##.", "##."},
         0,
         0,
         2,
         2,
         {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}},
        {"open square, no diagonals", {"...", "...", "..."}, 0, 0, 1, 1, {{0, 0}, {1, 0}, {1, 1}}},
        // Weight 0.7 trusts the distance: the straight row costs 4 (cells of
        // 9 scale to 1), the detour over the top row 14/9, yet the row is
        // taken. The weight argument (0, which would mean cheapest first) is
        // ignored.
        {"not the cheapest",
         {"11111", "99999", "#####"},
         0,
         1,
         4,
         1,
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        // (1,2) is closed at g 28/9 by way of (2,2) before (1,1) offers 17/9:
        // it is reopened, and the path runs through (1,1). The start cell
        // itself is blocked, which does not matter.
        {"closed cell reopened",
         {"035", "497", "358", "800", "645", "936"},
         0,
         0,
         2,
         5,
         {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {0, 2}, {0, 3}, {0, 4}, {1, 4}, {1, 5}, {2, 5}}},
        {"around a wall",
         {".#.", ".#.", "..."},
         0,
         0,
         2,
         0,
         {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WyIntArray map, path;
        MakeMap(map, c.rows);
        const double n = FINDPATH(map, path, 0, c.sx, c.sy, c.gx, c.gy);
        ASSERT_EQ(n, c.expected.size());
        EXPECT_EQ(BOUNDS(path, 0), n);
        EXPECT_EQ(BOUNDS(path, 1), 2);
        EXPECT_EQ(PathOf(path, static_cast<int>(n)), c.expected);
    }
}

TEST(FindPath, NoPathGivesZeroAndDropsTheOldPath) {
    WyIntArray map, path;
    MakeMap(map, {".#.", ".#.", ".#."});
    Prefill(path);
    EXPECT_EQ(FINDPATH(map, path, 0.7, 0, 1, 2, 1), 0);
    // Dimensioned to nothing: one element of 0, no second dimension.
    EXPECT_EQ(BOUNDS(path, 0), 1);
    EXPECT_EQ(BOUNDS(path, 1), 0);
    EXPECT_EQ(path(0), 0);
}

TEST(FindPath, RefusedSearchesLeaveThePathAlone) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Refusal {
        const char* name;
        double sx, sy, gx, gy;
    } cases[] = {
        {"start equals goal", 1, 1, 1, 1},
        {"start equals goal after truncation", 1.2, 1, 1.9, 1},
        {"start left of the grid", -1, 0, 2, 2},
        {"start below the grid", 0, 3, 2, 2},
        {"goal right of the grid", 0, 0, 3, 0},
        {"goal above the grid", 0, 0, 0, -1},
        {"huge coordinate", 0, 0, 1e12, 0},
        {"not a number", nan, 0, 2, 2},
    };
    WyIntArray map;
    MakeMap(map, {"...", "...", "..."});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WyIntArray path;
        Prefill(path);
        EXPECT_EQ(FINDPATH(map, path, 0.7, c.sx, c.sy, c.gx, c.gy), 0);
        ExpectPrefilled(path);
    }

    WyIntArray never, path;
    Prefill(path);
    EXPECT_EQ(FINDPATH(never, path, 0.7, 0, 0, 1, 0), 0);
    ExpectPrefilled(path);
}

// The map and the path may be the same array: the grid is copied first.
TEST(FindPath, MapMayBeThePathArray) {
    WyIntArray a;
    MakeMap(a, {"....", "...."});
    ASSERT_EQ(FINDPATH(a, a, 0.7, 0, 0, 3, 1), 5);
    EXPECT_EQ(PathOf(a, 5), (Cells{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}}));
}

// Holds a key down for the life of the object.
// Escape held for the searches in its scope: an interruption check that
// always says yes and counts how often it is asked.
struct EscapeHeld {
    static inline int asked = 0;
    EscapeHeld() {
        asked = 0;
        SetPathEscapeCheck([] {
            ++asked;
            return true;
        });
    }
    ~EscapeHeld() { SetPathEscapeCheck(nullptr); }
};

// A 200 x 200 open grid whose goal corner is walled off: every reachable cell
// is expanded before the search gives up, far more than 10000.
void MakeSealedGoal(WyIntArray& map) {
    DIM(map, 200, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) map(x, y) = 1;
    map(198, 199) = 0;
    map(199, 198) = 0;
}

TEST(FindPath, EscapeAbandonsTheSearchAndKeepsThePath) {
    WyIntArray map, path;
    MakeSealedGoal(map);
    {
        EscapeHeld escape;
        Prefill(path);
        EXPECT_EQ(FINDPATH(map, path, 0.7, 0, 0, 199, 199), 0);
        ExpectPrefilled(path);
    }
    // Without Escape the same search runs to its end: no path.
    EXPECT_EQ(FINDPATH(map, path, 0.7, 0, 0, 199, 199), 0);
    EXPECT_EQ(BOUNDS(path, 1), 0);
}

Planner::Description Describe(const WyIntArray& map_, int sx, int sy, int gx, int gy) {
    WyIntArray& map = const_cast<WyIntArray&>(map_);
    Planner::Description d;
    d.startX = sx;
    d.startY = sy;
    d.goalX = gx;
    d.goalY = gy;
    d.useDiagonalCost = 1;
    d.width = map.Size(0);
    d.height = map.Size(1);
    d.cells = map.Data();
    return d;
}

// A strip of 30000 cells with the last one cut off: one way only, so every
// cell is expanded exactly once and the closed set counts the expansions.
TEST(AStarPlanner, EscapeStopsAfterTenThousandExpansionsAndRunGoesOn) {
    constexpr int kLength = 30000;
    WyIntArray map;
    DIM(map, kLength, 1);
    for (int x = 0; x < kLength; ++x) map(x, 0) = 1;
    map(kLength - 2, 0) = 0;
    AStarPlanner p;
    ASSERT_TRUE(p.createMap(Describe(map, 0, 0, kLength - 1, 0)));
    p.initialize();
    {
        EscapeHeld escape;
        EXPECT_FALSE(p.run());
        EXPECT_FALSE(p.isDone());
        // 10001 expansions pass unchecked; the next one reads the key and
        // leaves its node unexpanded on the open list.
        EXPECT_EQ(p.getClosedSize(), 10001u);
        EXPECT_EQ(p.getOpenSize(), 1u);
        EXPECT_EQ(p.getOpenInOrder().front()->x, 10001);
        // Asked once at the start (to clear an old press) and once on the way.
        EXPECT_EQ(EscapeHeld::asked, 2);
        EXPECT_FALSE(p.run());  // stopped again, nothing lost
        EXPECT_EQ(p.getClosedSize(), 2u * 10001u);
    }
    EXPECT_TRUE(p.run());
    EXPECT_TRUE(p.isDone());
    EXPECT_EQ(p.getGoal(), nullptr);
    EXPECT_EQ(p.getNumSlices(), 3u);
    EXPECT_EQ(p.getClosedSize(), kLength - 2u);
}

TEST(AStarPlanner, OpenListTakesTheSmallestFAndTheOlderOfEqualOnes) {
    NodeFactory pool;  // the nodes are the test's, not the planner's
    ASSERT_TRUE(pool.allocate(8));
    WyIntArray map;
    MakeMap(map, {"........"});
    AStarPlanner p;
    ASSERT_TRUE(p.createMap(Describe(map, 0, 0, 7, 0)));
    const float fs[] = {3, 1, 2, 1, 2, 0.5f, 3};
    for (int i = 0; i < 7; ++i) {
        Node* n = pool.fetch();
        n->f = fs[i];
        n->x = i;  // insertion order
        ASSERT_TRUE(p.insertOpen(n));
    }
    // In the order they are taken: (f, insertion order).
    std::vector<std::pair<float, int>> order;
    for (const Node* n : p.getOpenInOrder()) order.push_back({n->f, n->x});
    EXPECT_EQ(order, (std::vector<std::pair<float, int>>{
                         {0.5f, 5}, {1, 1}, {1, 3}, {2, 2}, {2, 4}, {3, 0}, {3, 6}}));
}

TEST(AStarPlanner, CreateMapRefusesBadEndsAndKeepsTheOldMap) {
    WyIntArray map;
    MakeMap(map, {"...", "..."});
    const int cases[][4] = {{-1, 0, 2, 1}, {3, 0, 2, 1}, {0, 2, 2, 1}, {0, -1, 2, 1},
                            {0, 0, -1, 1}, {0, 0, 3, 1}, {0, 0, 2, 2}, {1, 1, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << "," << c[1] << " -> " << c[2] << "," << c[3]);
        AStarPlanner p;
        EXPECT_FALSE(p.createMap(Describe(map, c[0], c[1], c[2], c[3])));
        EXPECT_FALSE(p.isLoaded());
        p.initialize();
        EXPECT_FALSE(p.run());  // nothing to search
        EXPECT_EQ(p.getOpenSize(), 0u);
    }
    AStarPlanner p;
    ASSERT_TRUE(p.createMap(Describe(map, 0, 0, 2, 1)));
    EXPECT_FALSE(p.createMap(Describe(map, 0, 0, 0, 0)));
    EXPECT_TRUE(p.isLoaded());
    EXPECT_EQ(p.getDescription().goalX, 2);
    p.unloadMap();
    EXPECT_FALSE(p.isLoaded());
}

TEST(AStarPlanner, MapScalesPassableCellsByTheLargestAndBlocksTheRest) {
    WyIntArray map;
    DIM(map, 3, 2);
    const double v[] = {2, 0, -3, 8, 1e-60, std::nan("")};
    for (int i = 0; i < 6; ++i) map(i % 3, i / 3) = v[i];
    AStarPlanner p;
    ASSERT_TRUE(p.createMap(Describe(map, 0, 0, 0, 1)));
    const float* m = p.getMap();
    const float expected[] = {0.25f, -1, -1, 1, -1, -1};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(m[i], expected[i]) << "cell " << i;
}

TEST(AStarPlanner, WeightIsClampedToZeroOne) {
    WyIntArray map;
    MakeMap(map, {".."});
    const std::pair<float, float> cases[] = {
        {0.7f, 0.7f}, {2, 1}, {-1, 0}, {0, 0}, {std::nanf(""), 0}};
    for (const auto& [given, kept] : cases) {
        AStarPlanner p;
        Planner::Description d = Describe(map, 0, 0, 1, 0);
        d.weight = given;
        ASSERT_TRUE(p.createMap(d));
        EXPECT_EQ(p.getDescription().weight, kept) << "given " << given;
    }
}

TEST(AStarPlanner, PathCostSizeAndFills) {
    WyIntArray map;
    // Costs scale by 4: the row below costs 0.5 a cell, the top row 0.25.
    MakeMap(map, {"1111", "2#24", "2222"});
    AStarPlanner p;
    ASSERT_TRUE(p.createMap(Describe(map, 0, 1, 3, 1)));
    EXPECT_EQ(p.getPathCost(), -1.0);
    EXPECT_EQ(p.getPathSize(), 0u);
    p.initialize();
    ASSERT_TRUE(p.run());
    ASSERT_NE(p.getGoal(), nullptr);
    // Up, along the top row, down into the goal: 4 x 0.25 + 1.
    EXPECT_FLOAT_EQ(p.getPathCost(), 2.0f);
    EXPECT_EQ(p.getPathSize(), 6u);

    std::vector<std::int32_t> grid(12, 0);
    EXPECT_FALSE(p.fillPath(nullptr, 1));
    EXPECT_FALSE(p.fillOpen(nullptr, 1));
    EXPECT_FALSE(p.fillClosed(nullptr, 1));
    ASSERT_TRUE(p.fillClosed(grid.data(), 2));
    ASSERT_TRUE(p.fillOpen(grid.data(), 3));
    ASSERT_TRUE(p.fillPath(grid.data(), 1));
    std::vector<bool> onPath;
    for (int v : grid) onPath.push_back(v == 1);
    EXPECT_EQ(onPath, (std::vector<bool>{1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0}));
    int open = 0, closed = 0;
    for (int v : grid) open += v == 3, closed += v == 2;
    // Path cells were painted last, so they hide their closed marks.
    EXPECT_EQ(static_cast<std::uint32_t>(open), p.getOpenSize());
    EXPECT_EQ(static_cast<std::uint32_t>(closed) + 6u, p.getClosedSize());

    p.cleanup();
    EXPECT_TRUE(p.isDone());
    EXPECT_EQ(p.getGoal(), nullptr);
    EXPECT_EQ(p.getPathCost(), -1.0);
    EXPECT_EQ(p.getOpenSize(), 0u);
    EXPECT_EQ(p.getClosedSize(), 0u);

    // The same planner searches again after cleanup.
    p.initialize();
    ASSERT_TRUE(p.run());
    EXPECT_EQ(p.getPathSize(), 6u);
}

TEST(AStarPlanner, DiagonalMovesCostRootTwoWhenAllowed) {
    WyIntArray map;
    MakeMap(map, {"...", "...", "..."});
    Planner::Description d = Describe(map, 0, 0, 2, 2);
    d.allowDiagonal = 1;
    for (int useCost = 0; useCost < 2; ++useCost) {
        d.useDiagonalCost = static_cast<std::uint8_t>(useCost);
        AStarPlanner p;
        ASSERT_TRUE(p.createMap(d));
        p.initialize();
        ASSERT_TRUE(p.run());
        EXPECT_EQ(p.getPathSize(), 3u);
        EXPECT_FLOAT_EQ(p.getPathCost(), useCost ? 2 * 1.4142135f : 2.0f);
    }
}

}  // namespace
}  // namespace __TARNEX__

namespace __TARNEX__ {
namespace {

// Cells reachable from (sx, sy) by four-way steps over passable cells.
bool Reachable(WyIntArray& map, int w, int h, int sx, int sy, int gx, int gy) {
    std::vector<char> seen(std::size_t(w) * h, 0);
    std::vector<std::pair<int, int>> todo = {{sx, sy}};
    seen[std::size_t(sy) * w + sx] = 1;
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        if (x == gx && y == gy) return true;
        const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& s : d) {
            const int nx = x + s[0], ny = y + s[1];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || map(nx, ny) <= 0) continue;
            if (!seen[std::size_t(ny) * w + nx]) {
                seen[std::size_t(ny) * w + nx] = 1;
                todo.push_back({nx, ny});
            }
        }
    }
    return false;
}

// Random grids with random costs: whatever the search order did, a path is
// found exactly when one exists, it is a chain of four-way steps over
// passable cells from the start to the goal, and its cost is the sum of the
// cells entered. One planner is reloaded for every grid, sometimes in the
// middle of a search.
TEST(AStarPlanner, PathsOnRandomGridsAreSoundAndComplete) {
    std::mt19937 rng(777);
    AStarPlanner reused;
    int found = 0;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const int w = 2 + static_cast<int>(rng() % 30), h = 1 + static_cast<int>(rng() % 30);
        WyIntArray map, path;
        DIM(map, w, h);
        double largest = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                map(x, y) = rng() % 4 == 0 ? 0 : 1 + static_cast<int>(rng() % 9);
                if (map(x, y) > largest) largest = map(x, y);
            }
        const int sx = static_cast<int>(rng() % w), sy = static_cast<int>(rng() % h);
        int gx = static_cast<int>(rng() % w), gy = static_cast<int>(rng() % h);
        if (gx == sx && gy == sy) gx = (gx + 1) % w;
        const bool reachable = Reachable(map, w, h, sx, sy, gx, gy);

        const double n = FINDPATH(map, path, 0.7, sx, sy, gx, gy);
        ASSERT_EQ(n > 0, reachable);

        ASSERT_TRUE(reused.createMap(Describe(map, sx, sy, gx, gy)));
        reused.initialize();
        ASSERT_TRUE(reused.run());
        ASSERT_EQ(reused.getPathSize(), n);
        if (!reachable) continue;
        ++found;

        const Cells cells = PathOf(path, static_cast<int>(n));
        EXPECT_EQ(cells.front(), std::make_pair(sx, sy));
        EXPECT_EQ(cells.back(), std::make_pair(gx, gy));
        double cost = 0;
        for (std::size_t i = 1; i < cells.size(); ++i) {
            const auto [x, y] = cells[i];
            ASSERT_EQ(std::abs(x - cells[i - 1].first) + std::abs(y - cells[i - 1].second), 1);
            ASSERT_GT(map(x, y), 0);
            cost += map(x, y) / largest;
        }
        EXPECT_NEAR(reused.getPathCost(), cost, 1e-4 * cells.size());
        if (round % 3 == 0) reused.cleanup();
    }
    EXPECT_GT(found, 50);
}

// Pools and open lists smaller than the grid (possible through the
// description, never through FINDPATH) end the search cleanly: too few nodes
// for the 8-cell path means no path; a tiny open list may still walk one.
TEST(AStarPlanner, SmallPoolOrOpenListEndsTheSearchCleanly) {
    WyIntArray map;
    MakeMap(map, {"......", "......", "......"});
    struct Limit {
        std::uint32_t pool, open;
        bool mayFind;
    } cases[] = {{1, 0, false}, {7, 0, false}, {0, 1, true}, {0, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pool " << c.pool << " open " << c.open);
        Planner::Description d = Describe(map, 0, 0, 5, 2);
        d.nodePoolSize = c.pool;
        d.openListSize = c.open;
        AStarPlanner p;
        ASSERT_TRUE(p.createMap(d));
        p.initialize();
        EXPECT_TRUE(p.run());
        if (!c.mayFind) {
            EXPECT_EQ(p.getGoal(), nullptr);
        }
        if (const Node* goal = p.getGoal()) {
            // A chain of distinct, adjacent cells back to the start.
            std::set<std::pair<int, int>> cells;
            const Node* first = goal;
            for (; first->parent; first = first->parent) {
                EXPECT_EQ(
                    std::abs(first->x - first->parent->x) + std::abs(first->y - first->parent->y),
                    1);
                EXPECT_TRUE(cells.insert({first->x, first->y}).second);
            }
            EXPECT_EQ(std::make_pair(first->x, first->y), std::make_pair(0, 0));
            EXPECT_EQ(p.getPathSize(), cells.size() + 1);
        }
        p.cleanup();
        EXPECT_EQ(p.getClosedSize() + p.getOpenSize(), 0u);
    }
}

}  // namespace
}  // namespace __TARNEX__
