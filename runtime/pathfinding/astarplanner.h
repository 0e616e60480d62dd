// astarplanner.h — weighted A* on the planner's grid.
//
// Four neighbours (eight when the description allows diagonal moves), cost of
// a step = the cell entered (x sqrt(2) diagonally when diagonal cost is on),
// h = Manhattan distance to the goal in cells, f = (h - g) x weight + g. The
// open list gives the smallest f first; among equal f the older node. Every
// 10000 expansions the interruption check is asked (see SetPathEscapeCheck),
// and a yes interrupts the search (run returns false).
#pragma once

#include "pathfinding/planner.h"

namespace __TARNEX__ {

// The question a long search asks now and then: true when the user wants it
// stopped. The program frame installs the one that reads the Escape key at
// start-up; with none (null) a search is never interrupted.
using PathEscapeCheck = bool (*)();
void SetPathEscapeCheck(PathEscapeCheck check);

class AStarPlanner : public Planner {
public:
    // Expansions between two looks at the Escape key.
    static constexpr int kEscapeInterval = 10000;
    // The key the program frame's check reads (the platform's Escape code).
    static constexpr int kEscapeScancode = 41;

    AStarPlanner() = default;
    ~AStarPlanner() override;

    void initialize() override;
    bool run() override;

    // Puts a node into the open list behind the open nodes of equal f; false
    // when the list is full.
    bool insertOpen(Node* node);

private:
    // Steps of run(): the goal reached, the periodic interruption check, the
    // expansion of one node and the update of one neighbour.
    bool finishAtGoal(Node* n);
    bool interrupted(Node* n, const std::uint64_t key, int* expanded);
    void expand(Node* n);
    void reach(Node* n, std::int32_t x, std::int32_t y, float g, float f, bool room);
};

}  // namespace __TARNEX__
