// The planner framework: loading the grid, the search state and its results.
#include "pathfinding/planner.h"

#include <cassert>
#include <cfloat>
#include <new>

namespace __TARNEX__ {

Planner::~Planner() {
    unloadMap();
}

bool Planner::createMap(const Description& d) {
    if (d.width <= 0 || d.height <= 0 || !d.cells) return false;
    if (d.startX < 0 || d.startX >= d.width || d.startY < 0 || d.startY >= d.height) return false;
    if (d.goalX < 0 || d.goalX >= d.width || d.goalY < 0 || d.goalY >= d.height) return false;
    if (d.startX == d.goalX && d.startY == d.goalY) return false;
    const std::uint64_t cells = std::uint64_t(d.width) * std::uint64_t(d.height);
    if (cells > UINT32_MAX && (d.nodePoolSize == 0 || d.openListSize == 0)) return false;

    // The old search refers to the old pool; forget it before anything is freed.
    m_open.clear();
    m_closed.clear();
    m_goal = nullptr;
    unloadMap();

    const std::size_t entries = std::size_t(d.width + std::size_t(1)) * (d.height + std::size_t(1));
    m_map = new (std::nothrow) float[entries]();
    m_cellNodes = new (std::nothrow) Node*[cells]();
    if (!m_map || !m_cellNodes) {
        unloadMap();
        return false;
    }
    float largest = -1.0f;
    for (std::size_t i = 0; i < cells; ++i) {
        // Costs beyond the float range count as the largest float, so that
        // scaling keeps every passable cell a number.
        const double raw = d.cells[i] > FLT_MAX ? FLT_MAX : d.cells[i];
        const float v = static_cast<float>(raw);
        // Not-a-number counts as blocked along with zero and negative costs.
        if (!(v > 0.0f)) {
            m_map[i] = kBlocked;
        } else {
            m_map[i] = v;
            if (v > largest) largest = v;
        }
    }
    if (largest > 0.0f)
        for (std::size_t i = 0; i < cells; ++i)
            if (m_map[i] > 0.0f) m_map[i] /= largest;

    const std::uint32_t pool = d.nodePoolSize ? d.nodePoolSize : std::uint32_t(cells);
    const std::uint32_t open = d.openListSize ? d.openListSize : std::uint32_t(cells);
    if (!m_factory.allocate(pool) || !m_open.allocate(open) || !m_closed.create(d.hashBits)) {
        unloadMap();
        return false;
    }

    m_description = d;
    if (!(m_description.weight > 0.0f)) m_description.weight = 0.0f;
    if (m_description.weight > 1.0f) m_description.weight = 1.0f;
    m_numSlices = 0;
    m_runningTime = 0.0;
    m_done = true;
    return true;
}

void Planner::initialize() {
    m_done = false;
    m_numSlices = 0;
    m_goal = nullptr;
}

void Planner::cleanup() {
    // One walk over the closed set, ending with its last node.
    NodeHashIterator it(m_closed);
    Node* node = m_closed.empty() ? nullptr : it.begin();
    while (node) {
        if (m_cellNodes) m_cellNodes[cellIndex(node->x, node->y)] = nullptr;
        Node* following = m_closed.size() > 1 ? it.removeValid() : (it.remove(), nullptr);
        m_factory.release(node);
        node = following;
    }
    while (!m_open.isEmpty()) {
        node = m_open.back();
        if (m_cellNodes) m_cellNodes[cellIndex(node->x, node->y)] = nullptr;
        m_factory.release(node);
        m_open.popBack();
    }
    m_goal = nullptr;
    m_done = true;
}

void Planner::unloadMap() {
    delete[] m_map;
    delete[] m_cellNodes;
    m_map = nullptr;
    m_cellNodes = nullptr;
}

double Planner::getPathCost() const {
    return m_goal ? m_goal->g : -1.0;
}

std::uint32_t Planner::getPathSize() const {
    std::uint32_t n = 0;
    for (const Node* node = m_goal; node; node = node->parent) ++n;
    return n;
}

bool Planner::fillPath(std::int32_t* buffer, std::int32_t value) const {
    if (!buffer) return false;
    for (const Node* node = m_goal; node; node = node->parent)
        buffer[cellIndex(node->x, node->y)] = value;
    return true;
}

bool Planner::fillOpen(std::int32_t* buffer, std::int32_t value) const {
    if (!buffer) return false;
    for (std::uint32_t i = 0; i < m_open.size(); ++i)
        buffer[cellIndex(m_open[i]->x, m_open[i]->y)] = value;
    return true;
}

bool Planner::fillClosed(std::int32_t* buffer, std::int32_t value) {
    if (!buffer) return false;
    NodeHashIterator it(m_closed);
    for (Node* node = it.begin(); node; node = it.next())
        buffer[cellIndex(node->x, node->y)] = value;
    return true;
}

}  // namespace __TARNEX__
