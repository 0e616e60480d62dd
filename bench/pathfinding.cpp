// FINDPATH against a textbook A* (binary heap, lazy deletion, g-value array)
// over the same grid, step costs, heuristic and weight, corner to corner on
// square grids, open (obstacles:0) and with a fifth of the cells blocked at
// random (obstacles:1); obstacles:2 also walls the goal in, so that the whole
// reachable grid is searched, reopened cells and all, before giving up.
// Counters: "cells" is the length of the path found (0 for none).
#include <benchmark/benchmark.h>
#include <tarnex/pathfinding.h>

#include <cmath>
#include <cstdlib>
#include <queue>
#include <random>
#include <vector>

namespace {

using namespace __TARNEX__;

struct Grid {
    int n = 0;
    std::vector<double> cells;  // x + y * n
};

Grid MakeGrid(int n, int obstacles) {
    Grid g;
    g.n = n;
    g.cells.assign(std::size_t(n) * n, 1.0);
    if (obstacles) {
        std::mt19937 rng(20240611u + n);
        for (double& c : g.cells)
            if (rng() % 5 == 0) c = 0.0;
        // Keep the corners and their neighbours open.
        for (int i : {0, 1, n, n * n - 1, n * n - 2, n * n - 1 - n}) g.cells[std::size_t(i)] = 1.0;
    }
    if (obstacles == 2) g.cells[std::size_t(n * n - 2)] = g.cells[std::size_t(n * n - 1 - n)] = 0.0;
    return g;
}

// Textbook weighted A*: f = (h - g) x w + g, Manhattan h, the cost of a step
// is the cell entered, scaled by the largest cost; a cell is reopened when a
// cheaper way to it turns up.
int TextbookAStar(const Grid& grid, int sx, int sy, int gx, int gy, std::vector<int>& path) {
    const int n = grid.n;
    const std::size_t count = std::size_t(n) * n;
    std::vector<float> cost(count);
    float largest = -1.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const float v = static_cast<float>(grid.cells[i]);
        cost[i] = v > 0.0f ? v : -1.0f;
        if (v > largest) largest = v;
    }
    if (largest > 0.0f)
        for (float& c : cost)
            if (c > 0.0f) c /= largest;

    const float w = 0.7f;
    std::vector<float> g(count, INFINITY);
    std::vector<int> parent(count, -1);
    struct Entry {
        float f;
        float g;
        int cell;
        bool operator<(const Entry& o) const { return f > o.f; }
    };
    std::priority_queue<Entry> open;
    const int start = sx + sy * n, goal = gx + gy * n;
    g[start] = 0.0f;
    open.push({0.0f, 0.0f, start});
    static const int kDx[4] = {0, 1, -1, 0}, kDy[4] = {-1, 0, 0, 1};
    while (!open.empty()) {
        const Entry e = open.top();
        open.pop();
        const int c = e.cell;
        const int x = c % n, y = c / n;
        if (e.g > g[c]) continue;  // stale: the cell was reached more cheaply since
        if (c == goal) {
            path.clear();
            for (int p = goal; p >= 0; p = parent[p]) path.push_back(p);
            return static_cast<int>(path.size());
        }
        for (int k = 0; k < 4; ++k) {
            const int nx = x + kDx[k], ny = y + kDy[k];
            if (nx < 0 || ny < 0 || nx >= n || ny >= n) continue;
            const int m = nx + ny * n;
            if (cost[m] <= 0.0f) continue;
            const float ng = g[c] + cost[m];
            if (ng < g[m]) {
                g[m] = ng;
                parent[m] = c;
                const float h = static_cast<float>(std::abs(gx - nx) + std::abs(gy - ny));
                open.push({(h - ng) * w + ng, ng, m});
            }
        }
    }
    path.clear();
    return 0;
}

void BM_FindPath(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Grid grid = MakeGrid(n, static_cast<int>(state.range(1)));
    WyIntArray map, path;
    DIM(map, n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) map(x, y) = grid.cells[std::size_t(x) + std::size_t(y) * n];
    double cells = 0;
    for (auto _ : state) {
        cells = FINDPATH(map, path, 0.7, 0, 0, n - 1, n - 1);
        benchmark::DoNotOptimize(cells);
    }
    state.counters["cells"] = cells;
}

void BM_TextbookAStar(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Grid grid = MakeGrid(n, static_cast<int>(state.range(1)));
    std::vector<int> path;
    int cells = 0;
    for (auto _ : state) {
        cells = TextbookAStar(grid, 0, 0, n - 1, n - 1, path);
        benchmark::DoNotOptimize(cells);
    }
    state.counters["cells"] = cells;
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"n", "obstacles"});
    for (int obstacles : {0, 1, 2})
        for (int n : {64, 256, 512}) b->Args({n, obstacles});
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_FindPath)->Apply(Sizes);
BENCHMARK(BM_TextbookAStar)->Apply(Sizes);

}  // namespace
