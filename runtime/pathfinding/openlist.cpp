// The open list's slow paths: listing it in order and renumbering.
#include "pathfinding/openlist.h"

#include <algorithm>

namespace __TARNEX__ {

std::vector<const Node*> OpenList::inOrder() const {
    std::vector<Entry> live;
    for (const Entry& e : m_heap)
        if (OpenList::live(e)) live.push_back(e);
    std::sort(live.begin(), live.end(),
              [](const Entry& a, const Entry& b) { return a.key < b.key; });
    std::vector<const Node*> nodes;
    nodes.reserve(live.size());
    for (const Entry& e : live) nodes.push_back(e.node);
    return nodes;
}

void OpenList::renumber() {
    std::vector<Entry> live;
    for (const Entry& e : m_heap)
        if (OpenList::live(e)) live.push_back(e);
    std::sort(live.begin(), live.end(),
              [](const Entry& a, const Entry& b) { return a.key < b.key; });
    // A sorted array is a heap already.
    m_heap.clear();
    std::uint32_t order = 0;
    for (Entry e : live) {
        e.key = (e.key & ~std::uint64_t(kOrderMask)) | order++;
        e.node->openKey = e.key;
        m_heap.push_back(e);
    }
    m_order = order;
}

}  // namespace __TARNEX__
