// The node pool.
#include "pathfinding/nodefactory.h"

#include <new>

namespace __TARNEX__ {

NodeFactory::~NodeFactory() {
    free();
}

// Also cleans up after a half-failed allocate, since deleting null does nothing.
void NodeFactory::free() {
    delete[] m_nodes;
    ::operator delete(m_block);
    m_nodes = nullptr;
    m_block = nullptr;
    m_count = m_room = 0;
    m_nextFree = m_made = 0;
}

bool NodeFactory::allocate(std::uint32_t n) {
    if (n == 0) {
        free();
        return false;
    }
    // A smaller pool keeps the larger storage: after 100 nodes, a request for 40 only lowers
    // m_count, where fetch stops.
    if (n > m_room) {
        free();
        m_block = static_cast<Node*>(::operator new(sizeof(Node) * std::size_t(n), std::nothrow));
        m_nodes = new (std::nothrow) Node*[n];
        if (!m_block || !m_nodes) {
            free();
            return false;
        }
        m_room = n;
    }
    m_count = n;
    releaseAll();
    return true;
}

void NodeFactory::releaseAll() {
    m_nextFree = 0;
    m_made = 0;
}

Node* NodeFactory::fetch() {
    if (m_nextFree >= m_count) return nullptr;
    // Equal only when no returned node waits: with 3 made and 1 put back, m_nextFree is 2 and that
    // node is reused.
    if (m_nextFree == m_made) {
        // Nodes are trivially destructible: a fresh one is built over the storage.
        m_nodes[m_made] = new (&m_block[m_made]) Node;
        ++m_made;
    }
    Node* node = m_nodes[m_nextFree++];
    // A reused node still has its old x, y, f and g, so the caller must set them.
    node->parent = nullptr;
    node->next = nullptr;
    node->open = false;
    return node;
}

void NodeFactory::release(Node* node) {
    if (!node || m_nextFree == 0) return;
    m_nodes[--m_nextFree] = node;
}

}  // namespace __TARNEX__
