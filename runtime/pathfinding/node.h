// node.h — one search node of the grid planners.
#pragma once

#include <cstdint>

namespace __TARNEX__ {

struct Node {
    Node* parent = nullptr;  // the node this one was reached from; null for the start
    std::int32_t x = 0;
    std::int32_t y = 0;
    float f = 0.0f;        // the search key
    float g = 0.0f;        // cost from the start
    Node* next = nullptr;  // chain link inside a NodeHashTable bucket
    // The open list's entry of this node ((f, insertion number) packed,
    // see OpenList); valid while the node is open.
    std::uint64_t openKey = 0;
    bool open = false;  // on the open list (else closed, once reached)
};

}  // namespace __TARNEX__
