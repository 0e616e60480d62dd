// astarplanner.h — weighted A* on the planner's grid.
//
// Four neighbours (eight when the description allows diagonal moves), cost of
// a step = the cell entered (x sqrt(2) diagonally when diagonal cost is on),
// h = Manhattan distance to the goal in cells, f = (h - g) x weight + g. The
// open list keeps the smallest f at its back; among equal f the older node
// is taken first. Every 10000 expansions the Escape key is read, and a held
// Escape interrupts the search (run returns false).
#pragma once

#include "pathfinding/planner.h"

namespace __TARNEX__ {

class AStarPlanner : public Planner {
public:
    // Expansions between two looks at the Escape key.
    static constexpr int kEscapeInterval = 10000;
    static constexpr int kEscapeScancode = 41;

    AStarPlanner() = default;
    ~AStarPlanner() override;

    void initialize() override;
    bool run() override;

    // Puts a node into the open list at the first position whose f is not
    // greater than the node's (binary search); false when the list is full.
    bool insertOpen(Node* node);

private:
    // Position of the node in the open list; -1 if absent.
    std::int64_t findOpen(const Node* node) const;
};

}  // namespace __TARNEX__
