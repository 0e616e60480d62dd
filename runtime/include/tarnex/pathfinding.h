// pathfinding.h — A* path finding on a grid of cell costs.
//
//   FINDPATH (map, path, weight, sx, sy, gx, gy)   a path from (sx, sy) to (gx, gy)
//                                                  into path; its number of cells
//
// map(x, y) is the cost of entering cell (x, y) of a BOUNDS(map, 0) x
// BOUNDS(map, 1) grid; 0 or less blocks it. FINDPATH searches in four
// directions with weight 0.7 (the weight argument is ignored) and returns the
// number of cells on the path: path is then dimensioned (count, 2) with
// path(i, 0) = x, path(i, 1) = y, start first. No path: 0 and path
// dimensioned to nothing. Start or goal outside the grid, start = goal, or
// the search abandoned with Escape held: 0 and path left as it was.
#pragma once

#include <tarnex/arrays.h>

namespace __TARNEX__ {

double FINDPATH(WyIntArray& map, WyIntArray& path, double weight, double sx, double sy, double gx,
                double gy);

}  // namespace __TARNEX__
