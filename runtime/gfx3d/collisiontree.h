// collisiontree.h — a bounding volume hierarchy over one frame's triangles,
// the index the collision queries search instead of scanning every triangle.
//
// Built from the frame's triangle list (three POLY_NODE positions each) into
// compact float triangles, ordered so that each tree node covers one run of
// them. A query visits the triangles whose boxes come near enough to matter,
// and the geometry tests run on exactly the corners the list holds, so its
// answers are those of a scan over the whole list; see collisionquery.cpp.
//
// Near enough is generous: every box is widened by a hundredth of the
// longest edge of its triangles (the sphere test takes a point a little
// outside a triangle as inside) and each query adds a margin far above the
// rounding of the tests. Triangles whose line test could answer far from
// them (nearly flat corners, where its rounding grows) are kept apart and
// tested by every line query. A frame holding coordinates beyond
// kTreeMagnitude, or not numbers, gets no tree; its queries scan.
//
// Memory: 48 bytes per triangle and 32 bytes per tree node, at most 2n - 1
// nodes for n triangles (about n / 2 with four triangles a leaf): well under
// half the 228 bytes per triangle of the triangle list itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace __TARNEX__ {

struct POLY_NODE;

class CollisionTree {
public:
    // Largest coordinate (object units) a tree is built for.
    static constexpr float kTreeMagnitude = 1e6f;

    struct Triangle {
        float p[3][3];
        std::int32_t index;  // position in the frame's list (triangle number)
        float slack;         // how far outside its box a test may still answer
        std::int32_t pad[1];
    };

    // Builds the tree over `count` triangles (three nodes each) at `nodes`.
    void Build(const POLY_NODE* nodes, std::int32_t triangles);
    void Clear();
    // True when built from exactly this list (same storage, same length).
    bool BuiltFrom(const POLY_NODE* nodes, std::int32_t triangles) const {
        return m_built && m_source == nodes && m_count == triangles;
    }
    // False when the frame's coordinates rule a tree out (the queries scan).
    bool Usable() const { return m_usable; }
    float Magnitude() const { return m_magnitude; }
    std::size_t Bytes() const;

    // Calls fn(triangle) for every triangle whose widened box the line
    // start + t (end - start), t any real, passes within `margin` of, and
    // for every triangle kept apart.
    template <typename Fn>
    void VisitLine(const float* start, const float* end, double margin, Fn fn) const;
    // Calls fn(triangle) until it returns true for the triangles whose
    // widened boxes come within `margin` of the box centre +- extent; true
    // when fn did.
    template <typename Fn>
    bool AnyNearBox(const float* centre, const float* extent, double margin, Fn fn) const;

    const std::vector<Triangle>& ApartForLines() const { return m_apart; }

private:
    struct Node {
        float lo[3], hi[3];  // the box of its triangles, widened by their slack
        std::int32_t first;  // leaf: first triangle; inner: the second child
        std::int32_t count;  // leaf: triangles (> 0); inner: 0 (first child follows)
    };
    std::int32_t BuildRange(std::int32_t* order, std::int32_t begin, std::int32_t end,
                            const std::vector<float>& centres);

    template <typename Overlaps, typename Fn>
    bool Walk(Overlaps overlaps, Fn fn) const;

    std::vector<Triangle> m_triangles;
    std::vector<Node> m_nodes;
    std::vector<Triangle> m_apart;  // nearly flat corners: every line query tests them
    const POLY_NODE* m_source = nullptr;
    std::int32_t m_count = 0;
    float m_magnitude = 0;
    bool m_built = false;
    bool m_usable = false;
};

template <typename Overlaps, typename Fn>
bool CollisionTree::Walk(Overlaps overlaps, Fn fn) const {
    if (m_nodes.empty()) return false;
    std::int32_t stack[96];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const std::int32_t i = stack[--top];
        const Node& n = m_nodes[static_cast<std::size_t>(i)];
        if (!overlaps(n.lo, n.hi)) continue;
        if (n.count > 0) {
            for (std::int32_t k = n.first; k < n.first + n.count; ++k)
                if (fn(m_triangles[static_cast<std::size_t>(k)])) return true;
            continue;
        }
        stack[top++] = n.first;
        stack[top++] = i + 1;
    }
    return false;
}

template <typename Fn>
void CollisionTree::VisitLine(const float* start, const float* end, double margin, Fn fn) const {
    double s[3], d[3];
    for (int a = 0; a < 3; ++a) {
        s[a] = start[a];
        d[a] = static_cast<double>(end[a]) - start[a];
    }
    Walk(
        [&](const float* lo, const float* hi) {
            double t0 = -1e300, t1 = 1e300;
            for (int a = 0; a < 3; ++a) {
                const double l = lo[a] - margin, h = hi[a] + margin;
                if (d[a] == 0.0) {
                    if (s[a] < l || s[a] > h) return false;
                    continue;
                }
                double ta = (l - s[a]) / d[a], tb = (h - s[a]) / d[a];
                if (ta > tb) std::swap(ta, tb);
                if (ta > t0) t0 = ta;
                if (tb < t1) t1 = tb;
                if (t0 > t1) return false;
            }
            return true;
        },
        [&](const Triangle& t) {
            fn(t);
            return false;
        });
    for (const Triangle& t : m_apart) fn(t);
}

template <typename Fn>
bool CollisionTree::AnyNearBox(const float* centre, const float* extent, double margin,
                               Fn fn) const {
    double lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = static_cast<double>(centre[a]) - extent[a] - margin;
        hi[a] = static_cast<double>(centre[a]) + extent[a] + margin;
    }
    return Walk(
        [&](const float* blo, const float* bhi) {
            for (int a = 0; a < 3; ++a)
                if (bhi[a] < lo[a] || blo[a] > hi[a]) return false;
            return true;
        },
        fn);
}

}  // namespace __TARNEX__
