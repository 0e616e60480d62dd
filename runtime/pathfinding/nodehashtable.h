// nodehashtable.h — the closed set: nodes hashed by the low bits of x and y.
//
// 2^bits buckets, each a chain through Node::next. hash (x, y) puts bits/2 low
// bits of x below bits/2 low bits of y, so with 16 bits a 256 x 256 grid maps
// one cell to one bucket. NodeHashIterator finds, walks and unlinks nodes.
#pragma once

#include <cstdint>

#include "pathfinding/node.h"
#include "pathfinding/nodefactory.h"

namespace __TARNEX__ {

class NodeHashTable {
public:
    static constexpr int kMaxBits = 24;

    NodeHashTable() = default;
    NodeHashTable(const NodeHashTable&) = delete;
    NodeHashTable& operator=(const NodeHashTable&) = delete;
    ~NodeHashTable();

    // Makes 2^bits empty buckets: bits above 24 become 24, odd bits are
    // rounded down to even, negative bits become 0. False when the storage
    // cannot be had (the table then has no buckets and refuses every add).
    bool create(int bits);
    std::uint32_t hash(std::int32_t x, std::int32_t y) const {
        const std::uint32_t half = static_cast<std::uint32_t>(m_bits / 2);
        const std::uint32_t m = (1u << half) - 1u;
        return (static_cast<std::uint32_t>(x) & m) | ((static_cast<std::uint32_t>(y) & m) << half);
    }
    // Puts the node at the head of its bucket's chain.
    void add(Node* node);
    // Returns every node of every chain to the factory and empties the buckets.
    void releaseAll(NodeFactory& factory);
    // Forgets every node without returning it anywhere.
    void clear();

    std::uint32_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    int bits() const { return m_bits; }
    std::uint32_t bucketCount() const { return m_buckets ? (1u << m_bits) : 0u; }

private:
    friend class NodeHashIterator;

    Node** m_buckets = nullptr;
    int m_bits = 0;
    std::uint32_t m_size = 0;
};

class NodeHashIterator {
public:
    explicit NodeHashIterator(NodeHashTable& table) : m_table(table) {}

    // The node of cell (x, y), null when absent; remembered for remove().
    Node* find(std::int32_t x, std::int32_t y);
    // Unlinks the node last returned by find, begin or next (no-op when none);
    // a following next() continues after it.
    void remove();

    // Walk every node, bucket by bucket, each chain from its head.
    Node* begin();
    Node* next();
    // Unlinks the current node of the walk and moves on to the following one.
    Node* removeValid();

private:
    Node* advanceFrom(std::uint32_t bucket);

    NodeHashTable& m_table;
    Node* m_node = nullptr;      // current node
    Node** m_link = nullptr;     // the pointer that points to m_node
    std::uint32_t m_bucket = 0;  // bucket of the current node (walks)
    bool m_removed = false;      // m_node was unlinked; *m_link is its successor
};

}  // namespace __TARNEX__
