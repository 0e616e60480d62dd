// planner.h — the grid planner framework behind FINDPATH.
//
// A Planner owns a float copy of a cost grid (blocked cells -1, passable ones
// scaled into (0, 1]), the search description, the open list (smallest f
// first, the oldest among equal f), a fixed node pool and the node of each
// cell, whose state tells open from closed (so no lookup searches a closed
// set; Description::hashBits is kept for the interface and not used). Life: createMap, initialize,
// run (again after a false return), cleanup. Subclasses implement the search in run().
//
// A planner keeps its storage from one createMap to the next while the grid
// does not grow, so that searches on the same grid allocate nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pathfinding/node.h"
#include "pathfinding/nodefactory.h"
#include "pathfinding/nodehashtable.h"
#include "pathfinding/openlist.h"

namespace __TARNEX__ {

class Planner {
public:
    struct Description {
        std::int32_t startX = 0;
        std::int32_t startY = 0;
        std::int32_t goalX = 0;
        std::int32_t goalY = 0;
        std::uint8_t useDiagonalCost = 0;  // diagonal steps cost sqrt(2) x the cell
        std::uint8_t allowDiagonal = 0;    // consider the four diagonal neighbours
        std::uint32_t nodePoolSize = 0;    // 0 = width x height
        std::uint32_t openListSize = 0;    // 0 = width x height
        std::int32_t hashBits = 16;
        float weight = 0.7f;  // f = (h - g) x weight + g
        std::int32_t width = 0;
        std::int32_t height = 0;
        const double* cells = nullptr;  // cell (x, y) at y x width + x
    };

    static constexpr float kBlocked = -1.0f;

    Planner() = default;
    Planner(const Planner&) = delete;
    Planner& operator=(const Planner&) = delete;
    virtual ~Planner();

    // Loads the grid and sizes the pool, the open list and the closed set.
    // False (nothing changed) for a start or goal outside the grid, a start
    // equal to the goal, or cells missing; false (nothing loaded) when the
    // storage cannot be had.
    bool createMap(const Description& description);
    // Prepares a search from the start cell.
    virtual void initialize();
    // Searches; true when finished (goal found or no path), false when
    // interrupted (run again to go on) or when there is nothing to search.
    virtual bool run() = 0;
    // Returns every node to the pool, empties the open list and the closed
    // set, clears the goal and sets done.
    virtual void cleanup();
    void unloadMap();

    // g of the goal node, -1 when there is none.
    double getPathCost() const;
    // Nodes from the goal back to the start (0 without a goal).
    std::uint32_t getPathSize() const;
    std::uint32_t getOpenSize() const { return m_open.size(); }
    std::uint32_t getClosedSize() const { return m_closedCount; }
    // Write value into the cells (index y x width + x of a width x height
    // buffer) of the path, the open list or the closed set; false for null.
    bool fillPath(std::int32_t* buffer, std::int32_t value) const;
    bool fillOpen(std::int32_t* buffer, std::int32_t value) const;
    bool fillClosed(std::int32_t* buffer, std::int32_t value) const;

    // The open nodes in the order the search takes them, the next one first.
    std::vector<const Node*> getOpenInOrder() const { return m_open.inOrder(); }
    const Description& getDescription() const { return m_description; }
    const Node* getGoal() const { return m_goal; }
    const float* getMap() const { return m_map; }
    std::uint32_t getNumSlices() const { return m_numSlices; }
    double getRunningTime() const { return m_runningTime; }
    bool isDone() const { return m_done; }
    bool isLoaded() const { return m_map != nullptr; }

protected:
    std::size_t cellIndex(std::int32_t x, std::int32_t y) const {
        return std::size_t(y) * std::size_t(m_description.width) + std::size_t(x);
    }
    float cell(std::int32_t x, std::int32_t y) const { return m_map[cellIndex(x, y)]; }
    bool inside(std::int32_t x, std::int32_t y) const {
        return x >= 0 && x < m_description.width && y >= 0 && y < m_description.height;
    }

    // Loads the cell values into the float map, blocked ones as kBlocked and
    // passable ones scaled by the largest; false when the storage cannot be had.
    bool loadCells(const Description& d);
    // Forgets every node of the search (open, closed, cell entries) and takes
    // them back into the pool.
    void forgetSearch();

    bool m_done = true;
    NodeFactory m_factory;
    Description m_description;
    float* m_map = nullptr;  // (width + 1) x (height + 1) entries, width x height used
    std::uint32_t m_numSlices = 0;
    double m_runningTime = 0.0;  // kept for the interface; nothing measures it
    OpenList m_open;
    std::uint32_t m_closedCount = 0;  // reached nodes not on the open list
    Node* m_goal = nullptr;
    // The node of each cell (width x height, index y x width + x), null for a
    // cell the search has not reached; lets the search skip looking for nodes
    // that do not exist. Kept by the subclass's run, cleared by cleanup.
    Node** m_cellNodes = nullptr;
    std::size_t m_mapRoom = 0;   // floats m_map holds
    std::size_t m_cellRoom = 0;  // entries m_cellNodes holds
};

}  // namespace __TARNEX__
