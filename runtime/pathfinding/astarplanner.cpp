// Weighted A* search.
#include "pathfinding/astarplanner.h"

#include <cassert>
#include <cstdlib>

namespace __TARNEX__ {

namespace {

PathEscapeCheck gEscapeCheck = nullptr;

bool EscapeWanted() {
    return gEscapeCheck && gEscapeCheck();
}

// The neighbours in the order they are looked at: dx, dy, diagonal.
const int kSteps[8][3] = {
    {-1, -1, 1}, {0, -1, 0}, {1, -1, 1}, {1, 0, 0}, {-1, 0, 0}, {-1, 1, 1}, {0, 1, 0}, {1, 1, 1},
};

}  // namespace

void SetPathEscapeCheck(PathEscapeCheck check) {
    gEscapeCheck = check;
}

AStarPlanner::~AStarPlanner() = default;

void AStarPlanner::initialize() {
    // Nodes of an earlier search go back to the pool first.
    cleanup();
    Planner::initialize();
    if (!isLoaded()) return;
    Node* start = m_factory.fetch();
    if (!start) return;
    start->parent = nullptr;
    start->x = m_description.startX;
    start->y = m_description.startY;
    start->g = 0.0f;
    start->f = 0.0f;
    insertOpen(start);
    m_cellNodes[cellIndex(start->x, start->y)] = start;
}

bool AStarPlanner::insertOpen(Node* node) {
    return m_open.insert(node);
}

bool AStarPlanner::run() {
    ++m_numSlices;
    if (!isLoaded()) return false;
    // Asked once so that a press from before the search does not count.
    (void)EscapeWanted();

    int expanded = 0;
    for (;;) {
        // a. No node left: done, without a path.
        if (m_open.isEmpty()) {
            m_done = true;
            return true;
        }
        // b. The node of smallest f (the oldest of equal ones).
        Node* n = m_open.top();
        const std::uint64_t key = n->openKey;
        m_open.pop();
        // c. The goal.
        if (n->x == m_description.goalX && n->y == m_description.goalY) return finishAtGoal(n);
        // d. Now and then, the interruption check.
        if (interrupted(n, key, &expanded)) return false;
        // e. Its neighbours; f. closed.
        expand(n);
        ++m_closedCount;
    }
}

bool AStarPlanner::finishAtGoal(Node* n) {
    ++m_closedCount;
    m_goal = n;
    m_done = true;
    return true;
}

bool AStarPlanner::interrupted(Node* n, const std::uint64_t key, int* expanded) {
    if ((*expanded)++ <= kEscapeInterval) return false;
    *expanded = 0;
    if (!EscapeWanted()) return false;
    // n has not been expanded: it goes back where it came from, so that a
    // later run takes it first and loses none of its neighbours. Closing it
    // here would cut the search short.
    m_open.putBack(n, key);
    m_done = false;
    return true;
}

void AStarPlanner::expand(Node* n) {
    const float diagonal = m_description.useDiagonalCost ? 1.4142135f : 1.0f;
    const float w = m_description.weight;
    const std::int32_t gx = m_description.goalX, gy = m_description.goalY;
    // A full open list (only when the description asks for a small one)
    // leaves the neighbours as they are; nodes with children are never freed.
    for (const auto& step : kSteps) {
        if (step[2] && !m_description.allowDiagonal) continue;
        const std::int32_t x = n->x + step[0], y = n->y + step[1];
        if (!inside(x, y)) continue;
        const float c = cell(x, y);
        if (c <= 0.0f) continue;
        const float g = n->g + (step[2] ? c * diagonal : c);
        const float h = static_cast<float>(std::abs(gx - x) + std::abs(gy - y));
        const float f = (h - g) * w + g;
        reach(n, x, y, g, f, !m_open.isFull());
    }
}

void AStarPlanner::reach(Node* n, std::int32_t x, std::int32_t y, float g, float f, bool room) {
    Node*& known = m_cellNodes[cellIndex(x, y)];
    if (!known) {
        // First visit: the cell is in neither list.
        Node* fresh = room ? m_factory.fetch() : nullptr;
        if (!fresh) return;
        fresh->parent = n;
        fresh->x = x;
        fresh->y = y;
        fresh->g = g;
        fresh->f = f;
        insertOpen(fresh);
        known = fresh;
        return;
    }
    if (!(g < known->g)) return;
    if (!known->open) {
        // Closed: a cheaper way reopens it.
        if (!room) return;
        --m_closedCount;
    }
    // On the open list it moves to its new place; from the closed set it
    // goes back onto the list.
    known->parent = n;
    known->g = g;
    known->f = f;
    insertOpen(known);
}

}  // namespace __TARNEX__
