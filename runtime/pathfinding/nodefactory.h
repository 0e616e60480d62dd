// nodefactory.h — a fixed pool of search nodes, allocated once per search.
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

    // Frees any earlier pool and makes n nodes, all free. False for n = 0 or
    // when the storage cannot be had (the pool is then empty).
    bool allocate(std::uint32_t n);
    // The next free node (parent and chain link cleared), null when all are out.
    Node* fetch();
    // Puts a node back; ignored for null or when none is out.
    void release(Node* node);

    std::uint32_t count() const { return m_count; }
    std::uint32_t inUse() const { return m_nextFree; }

private:
    void free();

    std::uint32_t m_count = 0;
    Node** m_nodes = nullptr;  // m_nodes[0 .. m_nextFree) are out, the rest free
    std::uint32_t m_nextFree = 0;
    Node* m_block = nullptr;  // the storage behind m_nodes
};

}  // namespace __TARNEX__
