// nodefactory.h — a fixed pool of search nodes.
//
// The storage is had once and kept while the pool size does not grow; a node
// is made only when it is first fetched, so a search pays for the nodes it
// reaches and not for the whole grid.
#pragma once

#include <cstdint>

#include "pathfinding/node.h"

namespace __TARNEX__ {

class NodeFactory {
public:
    NodeFactory() = default;
    NodeFactory(const NodeFactory&) = delete;
    NodeFactory& operator=(const NodeFactory&) = delete;
    virtual ~NodeFactory();

    // Makes a pool of n nodes, all free, dropping every earlier node. False
    // for n = 0 or when the storage cannot be had (the pool is then empty).
    bool allocate(std::uint32_t n);
    // The next free node (parent and chain link cleared), null when all are out.
    Node* fetch();
    // Puts a node back; ignored for null or when none is out.
    void release(Node* node);
    // Takes every node back at once.
    void releaseAll();

    std::uint32_t count() const { return m_count; }
    std::uint32_t inUse() const { return m_nextFree; }
    // Nodes made since allocate (or releaseAll), out or back: made(i), i < madeCount().
    std::uint32_t madeCount() const { return m_made; }
    Node* made(std::uint32_t i) const { return &m_block[i]; }

private:
    void free();

    std::uint32_t m_count = 0;
    // m_nodes[0 .. m_nextFree) are out, m_nodes[m_nextFree .. m_made) free;
    // the nodes from m_made on are not made yet.
    Node** m_nodes = nullptr;
    std::uint32_t m_nextFree = 0;
    std::uint32_t m_made = 0;
    std::uint32_t m_room = 0;  // nodes the storage holds
    Node* m_block = nullptr;   // the storage behind m_nodes
};

}  // namespace __TARNEX__
