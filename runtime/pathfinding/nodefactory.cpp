// The node pool.
#include "pathfinding/nodefactory.h"

#include <new>

namespace __TARNEX__ {

NodeFactory::~NodeFactory() {
    free();
}

void NodeFactory::free() {
    delete[] m_nodes;
    delete[] m_block;
    m_nodes = nullptr;
    m_block = nullptr;
    m_count = 0;
    m_nextFree = 0;
}

bool NodeFactory::allocate(std::uint32_t n) {
    free();
    if (n == 0) return false;
    m_block = new (std::nothrow) Node[n];
    m_nodes = new (std::nothrow) Node*[n];
    if (!m_block || !m_nodes) {
        free();
        return false;
    }
    for (std::uint32_t i = 0; i < n; ++i) m_nodes[i] = &m_block[i];
    m_count = n;
    return true;
}

Node* NodeFactory::fetch() {
    if (m_nextFree >= m_count) return nullptr;
    Node* node = m_nodes[m_nextFree++];
    node->parent = nullptr;
    node->next = nullptr;
    return node;
}

void NodeFactory::release(Node* node) {
    if (!node || m_nextFree == 0) return;
    m_nodes[--m_nextFree] = node;
}

}  // namespace __TARNEX__
