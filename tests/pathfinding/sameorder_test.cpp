// The search against a plain reference of the same rules: an open list kept
// as a sorted array (largest f at the head, each node inserted before the
// nodes of equal f, the back taken first) and a flag per cell for the closed
// set. Every path must be the same cell by cell, at the same cost, whatever
// the grid, the costs, the weight and the moves.
#include <gtest/gtest.h>
#include <tarnex/pathfinding.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "pathfinding/astarplanner.h"

namespace __TARNEX__ {
namespace {

struct Grid {
    int w = 0, h = 0;
    std::vector<double> cells;  // x + y * w
};

struct RefResult {
    std::vector<std::pair<int, int>> path;  // start first; empty for none
    float cost = -1.0f;
};

RefResult Reference(const Grid& grid, int sx, int sy, int gx, int gy, float w, bool diagonal,
                    bool diagonalCost) {
    const std::size_t count = std::size_t(grid.w) * grid.h;
    std::vector<float> map(count);
    float largest = -1.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const float v = static_cast<float>(grid.cells[i]);
        map[i] = v > 0.0f ? v : -1.0f;
        if (v > 0.0f && v > largest) largest = v;
    }
    if (largest > 0.0f)
        for (float& c : map)
            if (c > 0.0f) c /= largest;

    struct N {
        int x, y, parent;
        float f, g;
        bool closed;
    };
    std::vector<N> nodes;
    std::vector<int> at(count, -1);
    std::vector<int> open;  // node indices, f from largest (front) to smallest (back)
    auto insert = [&](int k) {
        std::size_t lo = 0, hi = open.size();
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (nodes[std::size_t(open[mid])].f > nodes[std::size_t(k)].f)
                lo = mid + 1;
            else
                hi = mid;
        }
        open.insert(open.begin() + static_cast<std::ptrdiff_t>(lo), k);
    };
    nodes.push_back({sx, sy, -1, 0.0f, 0.0f, false});
    at[std::size_t(sy) * grid.w + sx] = 0;
    open.push_back(0);
    const float d = diagonalCost ? 1.4142135f : 1.0f;
    const int steps[8][3] = {{-1, -1, 1}, {0, -1, 0}, {1, -1, 1}, {1, 0, 0},
                             {-1, 0, 0},  {-1, 1, 1}, {0, 1, 0},  {1, 1, 1}};
    while (!open.empty()) {
        const int k = open.back();
        open.pop_back();
        if (nodes[std::size_t(k)].x == gx && nodes[std::size_t(k)].y == gy) {
            RefResult r;
            r.cost = nodes[std::size_t(k)].g;
            for (int p = k; p >= 0; p = nodes[std::size_t(p)].parent)
                r.path.insert(r.path.begin(), {nodes[std::size_t(p)].x, nodes[std::size_t(p)].y});
            return r;
        }
        for (const auto& s : steps) {
            if (s[2] && !diagonal) continue;
            const N n = nodes[std::size_t(k)];
            const int x = n.x + s[0], y = n.y + s[1];
            if (x < 0 || y < 0 || x >= grid.w || y >= grid.h) continue;
            const std::size_t cell = std::size_t(y) * grid.w + x;
            if (map[cell] <= 0.0f) continue;
            const float g = n.g + (s[2] ? map[cell] * d : map[cell]);
            const float h = static_cast<float>(std::abs(gx - x) + std::abs(gy - y));
            const float f = (h - g) * w + g;
            int m = at[cell];
            if (m < 0) {
                nodes.push_back({x, y, k, f, g, false});
                at[cell] = static_cast<int>(nodes.size() - 1);
                insert(at[cell]);
                continue;
            }
            N& old = nodes[std::size_t(m)];
            if (!(g < old.g)) continue;
            if (!old.closed) {
                for (std::size_t i = open.size(); i-- > 0;)
                    if (open[i] == m) {
                        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
                        break;
                    }
            }
            old.closed = false;
            old.parent = k;
            old.g = g;
            old.f = f;
            insert(m);
        }
        nodes[std::size_t(k)].closed = true;
    }
    return {};
}

Grid RandomGrid(std::mt19937& rng, int w, int h, int blockedPercent, int costs) {
    Grid g;
    g.w = w;
    g.h = h;
    g.cells.resize(std::size_t(w) * h);
    for (double& c : g.cells)
        c = int(rng() % 100) < blockedPercent ? 0.0 : 1.0 + double(rng() % unsigned(costs));
    return g;
}

std::vector<std::pair<int, int>> PathOfPlanner(const AStarPlanner& p) {
    std::vector<std::pair<int, int>> cells;
    for (const Node* n = p.getGoal(); n; n = n->parent) cells.insert(cells.begin(), {n->x, n->y});
    return cells;
}

// FINDPATH (four moves, weight 0.7) on grids of every kind, one walled-in goal
// in four, and the planner itself with diagonal moves and other weights.
TEST(PathOrder, SamePathsAsTheSortedListCellByCell) {
    std::mt19937 rng(4242);
    AStarPlanner planner;
    int found = 0, rounds = 0;
    for (int round = 0; round < 400; ++round, ++rounds) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const int w = 2 + int(rng() % (round < 380 ? 40 : 130));
        const int h = 2 + int(rng() % (round < 380 ? 40 : 130));
        // Costs of one value make ties of f everywhere; many values few.
        const int costs = round % 3 == 0 ? 1 : 1 + int(rng() % 9);
        Grid grid = RandomGrid(rng, w, h, int(rng() % 45), costs);
        const int sx = int(rng() % unsigned(w)), sy = int(rng() % unsigned(h));
        int gx = int(rng() % unsigned(w)), gy = int(rng() % unsigned(h));
        if (gx == sx && gy == sy) gx = (gx + 1) % w;
        grid.cells[std::size_t(sy) * w + sx] = 1;
        grid.cells[std::size_t(gy) * w + gx] = 1;
        if (round % 4 == 1)  // the goal walled in: everything reachable is searched
            for (const auto& s : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int x = gx + s.first, y = gy + s.second;
                if (x >= 0 && y >= 0 && x < w && y < h && !(x == sx && y == sy))
                    grid.cells[std::size_t(y) * w + x] = 0;
            }

        WyIntArray map, path;
        DIM(map, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) map(x, y) = grid.cells[std::size_t(y) * w + x];
        const RefResult ref = Reference(grid, sx, sy, gx, gy, 0.7f, false, true);
        const int n = static_cast<int>(FINDPATH(map, path, 0.7, sx, sy, gx, gy));
        ASSERT_EQ(n, static_cast<int>(ref.path.size()));
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(std::make_pair(int(path(i, 0)), int(path(i, 1))), ref.path[std::size_t(i)])
                << "cell " << i;
        found += n > 0;

        // The planner with the other switches, reused from round to round.
        const bool diagonal = rng() % 2 != 0, diagonalCost = rng() % 2 != 0;
        const float weights[] = {0.0f, 0.3f, 0.5f, 0.7f, 1.0f};
        const float weight = weights[rng() % 5];
        Planner::Description d;
        d.startX = sx;
        d.startY = sy;
        d.goalX = gx;
        d.goalY = gy;
        d.allowDiagonal = diagonal;
        d.useDiagonalCost = diagonalCost;
        d.weight = weight;
        d.width = w;
        d.height = h;
        d.cells = map.Data();
        ASSERT_TRUE(planner.createMap(d));
        planner.initialize();
        ASSERT_TRUE(planner.run());
        const RefResult other = Reference(grid, sx, sy, gx, gy, weight, diagonal, diagonalCost);
        ASSERT_EQ(PathOfPlanner(planner), other.path)
            << "diagonal " << diagonal << " cost " << diagonalCost << " weight " << weight;
        EXPECT_EQ(static_cast<float>(planner.getPathCost()), other.cost);
    }
    EXPECT_GT(found, rounds / 3);
}

// Insertion numbers that run out are handed out again in the same order: the
// nodes come off the list as they would have.
TEST(PathOrder, RenumberingKeepsTheOrder) {
    NodeFactory pool;
    ASSERT_TRUE(pool.allocate(6));
    OpenList open;
    open.reset(6);
    open.setNextOrder(0xFFFFFFFDu);
    const float fs[] = {2, 1, 2, 1, 3, 1};
    for (int i = 0; i < 6; ++i) {
        Node* n = pool.fetch();
        n->f = fs[i];
        n->x = i;
        ASSERT_TRUE(open.insert(n));
    }
    std::vector<int> taken;
    while (Node* n = open.pop()) taken.push_back(n->x);
    EXPECT_EQ(taken, (std::vector<int>{1, 3, 5, 0, 2, 4}));
}

}  // namespace
}  // namespace __TARNEX__
