// The closed set and its iterator.
#include "pathfinding/nodehashtable.h"

#include <new>

namespace __TARNEX__ {

NodeHashTable::~NodeHashTable() {
    delete[] m_buckets;
}

bool NodeHashTable::create(int bits) {
    if (bits > kMaxBits) bits = kMaxBits;
    if (bits < 0) bits = 0;
    // x and y each get half of the bits, so 17 becomes 16, giving 8 bits per coordinate.
    bits &= ~1;
    // An empty table of the same size has nothing but empty buckets already.
    if (m_buckets && bits == m_bits && m_size == 0) return true;
    delete[] m_buckets;
    m_size = 0;
    m_bits = bits;
    // The trailing () nulls every bucket. On failure the null pointer makes bucketCount() 0, so
    // walks and clearing find nothing to do.
    m_buckets = new (std::nothrow) Node*[std::size_t(1) << bits]();
    return m_buckets != nullptr;
}

// Cells are not checked for duplicates; of two nodes with the same x and y, find returns the one
// added last.
void NodeHashTable::add(Node* node) {
    if (!node || !m_buckets) return;
    Node*& head = m_buckets[hash(node->x, node->y)];
    node->next = head;
    head = node;
    ++m_size;
}

void NodeHashTable::releaseAll(NodeFactory& factory) {
    // Buckets past the last node are empty already: stop once all are back.
    const std::uint32_t n = bucketCount();
    for (std::uint32_t b = 0; b < n && m_size > 0; ++b) {
        Node* node = m_buckets[b];
        while (node) {
            // Read before the link is cleared, or the rest of the chain would be lost.
            Node* following = node->next;
            node->next = nullptr;
            factory.release(node);
            --m_size;
            node = following;
        }
        m_buckets[b] = nullptr;
    }
    m_size = 0;
}

// The nodes keep their old next pointers; add overwrites them.
void NodeHashTable::clear() {
    const std::uint32_t n = bucketCount();
    for (std::uint32_t b = 0; b < n; ++b) m_buckets[b] = nullptr;
    m_size = 0;
}

Node* NodeHashIterator::find(std::int32_t x, std::int32_t y) {
    m_node = nullptr;
    m_link = nullptr;
    m_removed = false;
    if (!m_table.m_buckets) return nullptr;
    m_bucket = m_table.hash(x, y);
    // Following the address of each link lets remove unlink a chain's head and an inner node
    // alike. Coordinates are compared because cells can share a bucket: with 16 bits, x = 0 and x
    // = 256 do for equal y.
    for (Node** link = &m_table.m_buckets[m_bucket]; *link; link = &(*link)->next) {
        if ((*link)->x == x && (*link)->y == y) {
            m_link = link;
            m_node = *link;
            return m_node;
        }
    }
    return nullptr;
}

// m_link stays where it is and now leads to the successor, which next relies on.
void NodeHashIterator::remove() {
    if (!m_node || m_removed) return;
    *m_link = m_node->next;
    m_node->next = nullptr;
    m_node = nullptr;
    m_removed = true;
    --m_table.m_size;
}

Node* NodeHashIterator::advanceFrom(std::uint32_t bucket) {
    m_removed = false;
    const std::uint32_t n = m_table.bucketCount();
    for (m_bucket = bucket; m_bucket < n; ++m_bucket) {
        if (m_table.m_buckets[m_bucket]) {
            m_link = &m_table.m_buckets[m_bucket];
            m_node = *m_link;
            return m_node;
        }
    }
    m_node = nullptr;
    m_link = nullptr;
    return nullptr;
}

Node* NodeHashIterator::begin() {
    return advanceFrom(0);
}

Node* NodeHashIterator::next() {
    if (m_removed) {
        m_removed = false;
        // After removing B from A, B, C, the link in A already points to C, so C is taken without
        // moving m_link. A null link means the chain has ended and the walk goes on in a later
        // bucket.
        if (*m_link) {
            m_node = *m_link;
            return m_node;
        }
        return advanceFrom(m_bucket + 1);
    }
    if (!m_node) return nullptr;
    if (m_node->next) {
        m_link = &m_node->next;
        m_node = *m_link;
        return m_node;
    }
    return advanceFrom(m_bucket + 1);
}

Node* NodeHashIterator::removeValid() {
    remove();
    return next();
}

}  // namespace __TARNEX__
