// FINDPATH: the command over AStarPlanner.
#include <tarnex/pathfinding.h>

#include "pathfinding/astarplanner.h"

namespace __TARNEX__ {

namespace {

// Truncates toward zero; values no int can hold (and not-a-number) give -1,
// a coordinate outside every grid.
std::int32_t Coordinate(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return -1;
    return static_cast<std::int32_t>(v);
}

}  // namespace

double FINDPATH(WyIntArray& map, WyIntArray& path, double /*weight*/, double sx, double sy,
                double gx, double gy) {
    Planner::Description d;
    d.startX = Coordinate(sx);
    d.startY = Coordinate(sy);
    d.goalX = Coordinate(gx);
    d.goalY = Coordinate(gy);
    d.useDiagonalCost = 1;
    d.allowDiagonal = 0;
    d.nodePoolSize = 0;
    d.openListSize = 0;
    d.hashBits = 16;
    d.weight = 0.7f;
    d.width = map.Size(0);
    d.height = map.Size(1);
    d.cells = map.Data();
    // Dimensions beyond the second make a larger block; a grid never reads past it.
    if (d.width > 0 && d.height > 0 &&
        static_cast<long long>(d.width) * d.height > map.ElementCount())
        return 0;

    // One planner for every call: its grid copy, cell table, node pool and
    // open list keep their storage while the grids do not grow, so a search
    // allocates nothing and pays only for the cells it reaches.
    static AStarPlanner planner;
    if (!planner.createMap(d)) return 0;
    planner.initialize();
    if (!planner.run()) return 0;  // abandoned with Escape: the path stays as it was
    const std::uint32_t count = planner.getPathSize();
    if (count == 0) {
        DIM(path, 0);
        return 0;
    }
    DIM(path, count, 2);
    // Element (i, k) lies at i + k x count (the first index runs fastest).
    double* xs = path.Data();
    double* ys = xs + count;
    std::uint32_t i = count;
    for (const Node* node = planner.getGoal(); node; node = node->parent) {
        --i;
        xs[i] = node->x;
        ys[i] = node->y;
    }
    planner.cleanup();
    return count;
}

}  // namespace __TARNEX__
