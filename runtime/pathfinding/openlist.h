// openlist.h — the planner's open list: nodes taken smallest f first and,
// among equal f, in the order they were put in (oldest first).
//
// This is the order of a list kept sorted from the largest f (head) to the
// smallest (back) into which each node is inserted before the nodes of equal
// f and taken from the back, held in a binary heap instead: every entry's key
// is its f (as an order-preserving integer) above an insertion number. A node
// put in again (a cheaper way to it was found) gets a new entry; its old one
// stays behind and is skipped when it comes up.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "pathfinding/node.h"

namespace __TARNEX__ {

class OpenList {
public:
    // Room for `capacity` open nodes; the entries themselves grow as needed
    // and keep their storage from search to search.
    void reset(std::uint32_t capacity) {
        clear();
        m_capacity = capacity;
    }
    void clear() {
        for (const Entry& e : m_heap) e.node->open = false;
        m_heap.clear();
        m_size = 0;
        m_order = 0;
    }

    std::uint32_t size() const { return m_size; }
    std::uint32_t capacity() const { return m_capacity; }
    bool isEmpty() const { return m_size == 0; }
    bool isFull() const { return m_size >= m_capacity; }

    // Puts the node in behind every open node of the same f (a node already
    // open moves there). False when the list is full.
    bool insert(Node* node) {
        if (!node->open && isFull()) return false;
        if (m_order == kOrderMask) renumber();
        push(node, Key(node->f, m_order++));
        return true;
    }
    // Puts the node taken last with pop() back where it was.
    void putBack(Node* node, std::uint64_t key) { push(node, key); }

    // The node to take next (smallest f, oldest among equal f); null when empty.
    Node* top() {
        dropStale();
        return m_heap.empty() ? nullptr : m_heap.front().node;
    }
    // Takes the node top() returns off the list.
    Node* pop() {
        Node* n = top();
        if (!n) return nullptr;
        popFront();
        n->open = false;
        --m_size;
        return n;
    }

    // Calls fn for every open node, in no particular order.
    template <typename Fn>
    void forEach(Fn fn) const {
        for (const Entry& e : m_heap)
            if (live(e)) fn(e.node);
    }

    // The open nodes in the order they would be taken.
    std::vector<const Node*> inOrder() const;

    // Key of f above the insertion number: a float's bits turned into an
    // unsigned integer of the same order (-0 counts as 0).
    static std::uint64_t Key(float f, std::uint32_t order) {
        const float zeroed = f + 0.0f;
        std::uint32_t u;
        std::memcpy(&u, &zeroed, sizeof u);
        u = (u & 0x80000000u) ? ~u : (u | 0x80000000u);
        return (std::uint64_t(u) << 32) | order;
    }

    // For tests: the next insertion number, to reach the renumbering.
    void setNextOrder(std::uint32_t order) { m_order = order; }

private:
    static constexpr std::uint32_t kOrderMask = 0xFFFFFFFFu;
    struct Entry {
        std::uint64_t key;
        Node* node;
    };

    static bool live(const Entry& e) { return e.node->open && e.node->openKey == e.key; }

    void push(Node* node, std::uint64_t key) {
        if (!node->open) ++m_size;
        node->open = true;
        node->openKey = key;
        m_heap.push_back({key, node});
        std::size_t i = m_heap.size() - 1;
        const Entry e = m_heap[i];
        while (i > 0) {
            const std::size_t up = (i - 1) / 2;
            if (m_heap[up].key <= e.key) break;
            m_heap[i] = m_heap[up];
            i = up;
        }
        m_heap[i] = e;
    }

    void popFront() {
        const Entry last = m_heap.back();
        m_heap.pop_back();
        const std::size_t n = m_heap.size();
        if (n == 0) return;
        std::size_t i = 0;
        for (;;) {
            std::size_t c = 2 * i + 1;
            if (c >= n) break;
            if (c + 1 < n && m_heap[c + 1].key < m_heap[c].key) ++c;
            if (last.key <= m_heap[c].key) break;
            m_heap[i] = m_heap[c];
            i = c;
        }
        m_heap[i] = last;
    }

    void dropStale() {
        while (!m_heap.empty() && !live(m_heap.front())) popFront();
    }

    // Insertion numbers ran out: number the open nodes again from 0 in their
    // order, which keeps every comparison as it was.
    void renumber();

    std::vector<Entry> m_heap;
    std::uint32_t m_size = 0;  // open nodes (entries less the stale ones)
    std::uint32_t m_capacity = 0;
    std::uint32_t m_order = 0;
};

}  // namespace __TARNEX__
