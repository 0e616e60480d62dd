// Weighted A* search.
#include "pathfinding/astarplanner.h"

#include <cassert>
#include <cstdlib>

#include "platform/platform.h"

namespace __TARNEX__ {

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
    m_open.pushBack(start);
    m_cellNodes[cellIndex(start->x, start->y)] = start;
}

bool AStarPlanner::insertOpen(Node* node) {
    // The list runs from the largest f (head) to the smallest (back).
    std::uint32_t lo = 0, hi = m_open.size();
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (m_open[mid]->f > node->f)
            lo = mid + 1;
        else
            hi = mid;
    }
    return m_open.insert(lo, node);
}

std::int64_t AStarPlanner::findOpen(const Node* node) const {
    // The list is sorted by f, so the node lies among those of equal f: find
    // the last of them and walk towards the head.
    std::uint32_t lo = 0, hi = m_open.size();
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (m_open[mid]->f >= node->f)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (std::uint32_t i = lo; i-- > 0 && m_open[i]->f == node->f;)
        if (m_open[i] == node) return i;
    // Not where the order says: search it all from the back.
    for (std::uint32_t i = m_open.size(); i-- > 0;)
        if (m_open[i] == node) return i;
    return -1;
}

bool AStarPlanner::run() {
    ++m_numSlices;
    if (!isLoaded()) return false;

    const float diagonal = m_description.useDiagonalCost ? 1.4142135f : 1.0f;
    const float w = m_description.weight;
    const std::int32_t gx = m_description.goalX, gy = m_description.goalY;
    // Read once so that a press from before the search does not count.
    (void)plat::AsyncKeyDown(kEscapeScancode);

    static const int kSteps[8][3] = {
        // dx, dy, diagonal
        {-1, -1, 1}, {0, -1, 0}, {1, -1, 1}, {1, 0, 0},
        {-1, 0, 0},  {-1, 1, 1}, {0, 1, 0},  {1, 1, 1},
    };

    int expanded = 0;
    NodeHashIterator closed(m_closed);
    for (;;) {
        if (m_open.isEmpty()) {
            m_done = true;
            return true;
        }
        Node* n = m_open.back();
        m_open.popBack();

        if (n->x == gx && n->y == gy) {
            m_closed.add(n);
            m_goal = n;
            m_done = true;
            return true;
        }

        if (expanded++ > kEscapeInterval) {
            expanded = 0;
            if (plat::AsyncKeyDown(kEscapeScancode)) {
                // n has not been expanded: it goes back where it came from, so
                // that a later run takes it first and loses none of its
                // neighbours. Closing it here would cut the search short.
                m_open.pushBack(n);
                m_done = false;
                return false;
            }
        }

        for (const auto& step : kSteps) {
            if (step[2] && !m_description.allowDiagonal) continue;
            const std::int32_t x = n->x + step[0], y = n->y + step[1];
            if (!inside(x, y)) continue;
            const float c = cell(x, y);
            if (c <= 0.0f) continue;
            const float g = n->g + (step[2] ? c * diagonal : c);
            const float h = static_cast<float>(std::abs(gx - x) + std::abs(gy - y));
            const float f = (h - g) * w + g;

            // A full open list (only when the description asks for a small one)
            // leaves the neighbour as it is; nodes with children are never freed.
            const bool room = m_open.size() < m_open.capacity();
            Node*& known = m_cellNodes[cellIndex(x, y)];
            if (!known) {
                // First visit: the cell is in neither list.
                if (Node* fresh = room ? m_factory.fetch() : nullptr) {
                    fresh->parent = n;
                    fresh->x = x;
                    fresh->y = y;
                    fresh->g = g;
                    fresh->f = f;
                    insertOpen(fresh);
                    known = fresh;
                }
            } else if (Node* old = closed.find(x, y)) {
                if (g < old->g && room) {
                    closed.remove();
                    old->parent = n;
                    old->g = g;
                    old->f = f;
                    insertOpen(old);
                }
            } else if (g < known->g) {
                // Neither new nor closed: the node is on the open list.
                const std::int64_t at = findOpen(known);
                assert(at >= 0);
                if (at >= 0) {
                    m_open.remove(static_cast<std::uint32_t>(at));
                    known->parent = n;
                    known->g = g;
                    known->f = f;
                    insertOpen(known);
                }
            }
        }
        m_closed.add(n);
    }
}

}  // namespace __TARNEX__
