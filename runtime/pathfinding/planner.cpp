// The planner framework: loading the grid, the search state and its results.
#include "pathfinding/planner.h"

#include <cassert>
#include <cfloat>
#include <new>

namespace __TARNEX__ {

namespace {

bool Inside(const Planner::Description& d, std::int32_t x, std::int32_t y) {
    return x >= 0 && x < d.width && y >= 0 && y < d.height;
}

}  // namespace

Planner::~Planner() {
    unloadMap();
}

bool Planner::createMap(const Description& d) {
    // 1. The ends must lie on the grid and differ.
    if (d.width <= 0 || d.height <= 0 || !d.cells) return false;
    if (!Inside(d, d.startX, d.startY) || !Inside(d, d.goalX, d.goalY)) return false;
    if (d.startX == d.goalX && d.startY == d.goalY) return false;
    const std::uint64_t cells = std::uint64_t(d.width) * std::uint64_t(d.height);
    if (cells > UINT32_MAX && (d.nodePoolSize == 0 || d.openListSize == 0)) return false;

    // 2. The old search refers to the old grid and pool: forget it first.
    forgetSearch();
    if (!loadCells(d)) {
        unloadMap();
        return false;
    }

    // 3. Pool and open list.
    const std::uint32_t pool = d.nodePoolSize ? d.nodePoolSize : std::uint32_t(cells);
    const std::uint32_t open = d.openListSize ? d.openListSize : std::uint32_t(cells);
    m_open.reset(open);
    if (!m_factory.allocate(pool)) {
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

bool Planner::loadCells(const Description& d) {
    const std::size_t cells = std::size_t(d.width) * std::size_t(d.height);
    const std::size_t entries = std::size_t(d.width + std::size_t(1)) * (d.height + std::size_t(1));
    if (entries > m_mapRoom) {
        delete[] m_map;
        m_map = new (std::nothrow) float[entries];
        m_mapRoom = m_map ? entries : 0;
    }
    if (cells > m_cellRoom) {
        delete[] m_cellNodes;
        m_cellNodes = new (std::nothrow) Node*[cells]();
        m_cellRoom = m_cellNodes ? cells : 0;
    }
    if (!m_map || !m_cellNodes) return false;

    // Tight passes without a branch on the cell's value (a fifth of the
    // cells blocked at random would mislead every guess): convert, find the
    // largest, then scale the passable cells and block the rest.
    float* map = m_map;
    const double* in = d.cells;
    for (std::size_t i = 0; i < cells; ++i) {
        // Costs beyond the float range count as the largest float, so that
        // scaling keeps every passable cell a number (not-a-number stays).
        map[i] = static_cast<float>(in[i] > FLT_MAX ? FLT_MAX : in[i]);
    }
    // Cells of zero or less lower nothing: without a passable cell the
    // largest stays at most 0 and every cell is blocked below.
    float largest = -1.0f;
    for (std::size_t i = 0; i < cells; ++i) largest = map[i] > largest ? map[i] : largest;
    // Not-a-number is blocked along with zero and negative costs.
    for (std::size_t i = 0; i < cells; ++i) map[i] = map[i] > 0.0f ? map[i] / largest : kBlocked;
    return true;
}

void Planner::forgetSearch() {
    m_open.clear();
    if (m_cellNodes)
        for (std::uint32_t i = 0; i < m_factory.madeCount(); ++i) {
            const Node* node = m_factory.made(i);
            m_cellNodes[cellIndex(node->x, node->y)] = nullptr;
        }
    m_closedCount = 0;
    m_factory.releaseAll();
    m_goal = nullptr;
}

void Planner::initialize() {
    m_done = false;
    m_numSlices = 0;
    m_goal = nullptr;
}

void Planner::cleanup() {
    forgetSearch();
    m_done = true;
}

void Planner::unloadMap() {
    forgetSearch();
    delete[] m_map;
    delete[] m_cellNodes;
    m_map = nullptr;
    m_cellNodes = nullptr;
    m_mapRoom = m_cellRoom = 0;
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
    m_open.forEach([&](const Node* node) { buffer[cellIndex(node->x, node->y)] = value; });
    return true;
}

bool Planner::fillClosed(std::int32_t* buffer, std::int32_t value) const {
    if (!buffer) return false;
    // Every node made is on the open list or closed.
    for (std::uint32_t i = 0; i < m_factory.madeCount(); ++i) {
        const Node* node = m_factory.made(i);
        if (!node->open) buffer[cellIndex(node->x, node->y)] = value;
    }
    return true;
}

}  // namespace __TARNEX__
