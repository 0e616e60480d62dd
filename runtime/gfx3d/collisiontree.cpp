// Building the collision tree of a frame.
#include "gfx3d/collisiontree.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "gfx3d/meshobject.h"

namespace __TARNEX__ {

namespace {

constexpr std::int32_t kLeafSize = 4;
// The sphere test's angle sum takes points up to about 0.8 % of an edge
// outside the triangle as inside; boxes are widened by more than that.
constexpr float kSlackPerEdge = 0.01f;
// Corners flatter than this (sine squared of the angle at the first corner)
// make the line test's rounding large: such triangles are tested by every
// line query.
constexpr double kFlatCorner = 1e-2;
// Edges shorter than 1e-9 (squared below this) are tested by every line query too.
constexpr float kShortestEdge2 = 1e-18f;

float Sub(const float* a, const float* b, int k) {
    return a[k] - b[k];
}

double Length2(const float* a, const float* b) {
    double s = 0;
    for (int k = 0; k < 3; ++k) s += double(Sub(a, b, k)) * Sub(a, b, k);
    return s;
}

// True when the line test's two edge vectors, in the single precision it
// computes them in, are long enough for their products not to underflow and
// far enough from parallel that its answer stays near the triangle.
bool WellShaped(const CollisionTree::Triangle& t) {
    float u[3], v[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = Sub(t.p[1], t.p[0], k);
        v[k] = Sub(t.p[2], t.p[0], k);
    }
    const float uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    const float vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const float uv = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    if (!(uu >= kShortestEdge2) || !(vv >= kShortestEdge2)) return false;
    const double area2 = double(uu) * vv - double(uv) * uv;
    return area2 >= kFlatCorner * double(uu) * vv;
}

}  // namespace

void CollisionTree::Clear() {
    m_triangles.clear();
    m_nodes.clear();
    m_apart.clear();
    m_source = nullptr;
    m_count = 0;
    m_magnitude = 0;
    m_built = m_usable = false;
}

std::size_t CollisionTree::Bytes() const {
    return (m_triangles.capacity() + m_apart.capacity()) * sizeof(Triangle) +
           m_nodes.capacity() * sizeof(Node);
}

void CollisionTree::Build(const POLY_NODE* nodes, std::int32_t triangles) {
    Clear();
    m_built = true;
    m_source = nodes;
    m_count = triangles;
    if (triangles <= 0) return;

    // 1. Compact triangles, with their slack; the frame's magnitude.
    m_triangles.resize(static_cast<std::size_t>(triangles));
    float magnitude = 0;
    for (std::int32_t i = 0; i < triangles; ++i) {
        Triangle& t = m_triangles[static_cast<std::size_t>(i)];
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) {
                const float x = nodes[3 * i + c].pos[k];
                t.p[c][k] = x;
                // Not-a-number fails the comparison and rules the tree out.
                if (!(std::fabs(x) <= kTreeMagnitude)) return;
                magnitude = std::max(magnitude, std::fabs(x));
            }
        t.index = i;
        t.pad[0] = 0;
        const double edge2 =
            std::max({Length2(t.p[0], t.p[1]), Length2(t.p[1], t.p[2]), Length2(t.p[2], t.p[0])});
        t.slack = kSlackPerEdge * static_cast<float>(std::sqrt(edge2));
    }
    m_magnitude = magnitude;
    m_usable = true;
    for (const Triangle& t : m_triangles)
        if (!WellShaped(t)) m_apart.push_back(t);

    // 2. The tree: median splits along the longest side of the centres' box,
    // over an order of the triangles; then the triangles in that order.
    std::vector<float> centres(static_cast<std::size_t>(triangles) * 3);
    for (std::size_t i = 0; i < m_triangles.size(); ++i)
        for (int k = 0; k < 3; ++k)
            centres[3 * i + k] =
                (m_triangles[i].p[0][k] + m_triangles[i].p[1][k] + m_triangles[i].p[2][k]) / 3.0f;
    std::vector<std::int32_t> order(static_cast<std::size_t>(triangles));
    std::iota(order.begin(), order.end(), 0);
    m_nodes.reserve(static_cast<std::size_t>(2 * (triangles / kLeafSize + 1)));
    BuildRange(order.data(), 0, triangles, centres);
    std::vector<Triangle> sorted(m_triangles.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        sorted[i] = m_triangles[static_cast<std::size_t>(order[i])];
    m_triangles.swap(sorted);
}

std::int32_t CollisionTree::BuildRange(std::int32_t* order, std::int32_t begin, std::int32_t end,
                                       const std::vector<float>& centres) {
    const std::int32_t at = static_cast<std::int32_t>(m_nodes.size());
    m_nodes.push_back(Node{});
    Node box{};
    float clo[3], chi[3];
    for (int k = 0; k < 3; ++k) {
        box.lo[k] = clo[k] = INFINITY;
        box.hi[k] = chi[k] = -INFINITY;
    }
    for (std::int32_t i = begin; i < end; ++i) {
        const std::size_t n = static_cast<std::size_t>(order[i]);
        const Triangle& t = m_triangles[n];
        for (int k = 0; k < 3; ++k) {
            for (int c = 0; c < 3; ++c) {
                box.lo[k] = std::min(box.lo[k], t.p[c][k] - t.slack);
                box.hi[k] = std::max(box.hi[k], t.p[c][k] + t.slack);
            }
            clo[k] = std::min(clo[k], centres[3 * n + k]);
            chi[k] = std::max(chi[k], centres[3 * n + k]);
        }
    }
    if (end - begin <= kLeafSize) {
        box.first = begin;
        box.count = end - begin;
        m_nodes[static_cast<std::size_t>(at)] = box;
        return at;
    }
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (chi[k] - clo[k] > chi[axis] - clo[axis]) axis = k;
    // Split around the middle by the centre on that axis; equal centres by
    // position in the list.
    const std::int32_t mid = begin + (end - begin) / 2;
    std::nth_element(order + begin, order + mid, order + end, [&](std::int32_t a, std::int32_t b) {
        const float ca = centres[3 * std::size_t(a) + std::size_t(axis)];
        const float cb = centres[3 * std::size_t(b) + std::size_t(axis)];
        return ca < cb || (ca == cb && a < b);
    });
    BuildRange(order, begin, mid, centres);
    box.first = BuildRange(order, mid, end, centres);
    box.count = 0;
    m_nodes[static_cast<std::size_t>(at)] = box;
    return at;
}

}  // namespace __TARNEX__
