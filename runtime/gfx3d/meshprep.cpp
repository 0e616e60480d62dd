// Mesh preparation: packing full vertices, the normal generator, triangle
// decoding, bounding spheres and the cel-shade ramp.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "gfx3d/meshobject.h"
#include "gl/gl.h"

namespace __TARNEX__ {

namespace {

bool IsReserved(std::uint32_t colour) {
    return colour >= kFirstReserved;
}

// Colour-table index of colour, appending it when new. The file keeps colour
// indices in one byte: once 256 entries exist, a new colour takes the nearest
// colour already there (a new marker the first marker there), so that no
// vertex can turn into a marker or a marker into a vertex by wrapping.
std::uint8_t ColourIndex(Queue<std::uint32_t>& table, std::uint32_t colour) {
    for (std::int32_t i = 0; i < table.Count(); ++i)
        if (table[i] == colour) return static_cast<std::uint8_t>(i);
    if (table.Count() < 256) {
        table.Add(colour);
        return static_cast<std::uint8_t>(table.Count() - 1);
    }
    int best = -1;
    long long bestDist = 0;
    for (int i = 0; i < 256; ++i) {
        bool reserved = IsReserved(table[i]);
        if (reserved != IsReserved(colour)) continue;
        long long d = 0;
        for (int s = 0; s < 24; s += 8) {
            long long a = (table[i] >> s) & 0xFF, b = (colour >> s) & 0xFF;
            d += (a - b) * (a - b);
        }
        if (best < 0 || d < bestDist) {
            best = i;
            bestDist = d;
        }
    }
    return static_cast<std::uint8_t>(best < 0 ? 0 : best);
}

// The byte of a position on an axis: position / scale + offset, truncated.
// Rounding leaves a position that lies exactly on a step (the box's maximum
// above all) a few millionths below it; the allowance keeps it on its step.
std::uint8_t Quantise(float position, float scale, float offset) {
    constexpr float kRoundingAllowance = 1.0f / 1024;
    float f = position / scale + offset + kRoundingAllowance;
    if (!(f > 0.0f)) return 0;  // below the box (markers) or not a number
    if (f < 255.0f) return static_cast<std::uint8_t>(f);
    return 255;
}

}  // namespace

// ---------------------------------------------------------------- Compress

void MeshObject::Compress() {
    m_texU.Clear(true);
    m_texV.Clear(true);
    for (std::int32_t fi = 0; fi < m_frames.Count(); ++fi) {
        POLY_FRAME& f = m_frames[fi];
        f.m_packed.Clear(false);
        float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        bool any = false;
        for (const POLY_NODE& n : f.m_nodes) {
            if (IsReserved(n.colour)) continue;
            for (int a = 0; a < 3; ++a) {
                if (!any || n.pos[a] < lo[a]) lo[a] = n.pos[a];
                if (!any || n.pos[a] > hi[a]) hi[a] = n.pos[a];
            }
            any = true;
        }
        for (int a = 0; a < 3; ++a) {
            float scale = (hi[a] - lo[a]) / 255.0f;
            if (scale == 0.0f) scale = 1.0f;
            f.m_scale[a] = scale;
            f.m_offset[a] = -lo[a] / scale;
        }
        f.m_packed.Reserve(f.m_nodes.Count());
        for (const POLY_NODE& n : f.m_nodes) {
            PACKED_VERTEX p{};
            p.colour = ColourIndex(m_colours, n.colour);
            if (fi == 0) {
                m_texU.Add(n.tex[0]);
                m_texV.Add(n.tex[1]);
            }
            p.normal = static_cast<std::uint8_t>(NearestNormal(n.normal));
            p.x = Quantise(n.pos[0], f.m_scale[0], f.m_offset[0]);
            p.y = Quantise(n.pos[1], f.m_scale[1], f.m_offset[1]);
            p.z = Quantise(n.pos[2], f.m_scale[2], f.m_offset[2]);
            f.m_packed.Add(p);
        }
        f.m_nodes.Clear(false);
    }
    m_normalsDone = 0;
}

// ---------------------------------------------------------------- normal generator

namespace {

struct WindowSlot {
    float pos[3];
    float tex[2];
    std::int32_t entry;
};

void Sub(const float a[3], const float b[3], float out[3]) {
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

void Cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void AddTo(float sum[3], const float v[3]) {
    sum[0] += v[0];
    sum[1] += v[1];
    sum[2] += v[2];
}

}  // namespace

namespace {

// The normal generator's state for one call: the accumulation table (the
// colour field holds the key, normal, tangent and binormal the running sums;
// an index by key finds the one entry the backward search of the table would
// find, keys being unique in it) and the window over the stream. The table,
// the group kind and the count since the last marker live for the whole
// call; the window fill and the strip parity start again with each frame.
class NormalGenerator {
public:
    NormalGenerator(MeshObject& m, bool normals, bool weld, bool tangents)
        : m_mesh(m), m_normals(normals), m_weld(weld), m_tangents(tangents) {}

    // 3. One frame: every stream position walked, then its indices written.
    void Frame(POLY_FRAME& f) {
        const std::int32_t count = f.m_packed.Count();
        m_n = 0;
        m_parity = 0;
        m_ref.assign(static_cast<std::size_t>(count), -1);
        for (std::int32_t i = 0; i < count; ++i) {
            POLY_NODE node;
            BuildNode(m_mesh, f, i, &node);
            if (IsReserved(node.colour))
                Marker(node.colour, i);
            else
                Vertex(f.m_packed[i], node, i);
        }
        WriteIndices(f);
    }

    void Release() { m_table.Clear(true); }

private:
    // A marker: the group kind becomes its value; its own reference is entry 0.
    void Marker(std::uint32_t kind, std::int32_t i) {
        m_kind = kind;
        m_n = 0;
        m_sinceMarker = 0;
        m_parity = 0;
        m_ref[static_cast<std::size_t>(i)] = 0;  // entry 0, when the table has one
    }

    // A drawn vertex: its entry, the window slot, and a triangle when full.
    void Vertex(const PACKED_VERTEX& p, const POLY_NODE& node, std::int32_t i) {
        const std::int32_t entry =
            Entry(m_weld ? p.x + 256u * p.y + 65536u * p.z : static_cast<std::uint32_t>(i));
        m_ref[static_cast<std::size_t>(i)] = entry;
        std::memcpy(m_win[m_n].pos, node.pos, sizeof m_win[m_n].pos);
        std::memcpy(m_win[m_n].tex, node.tex, sizeof m_win[m_n].tex);
        m_win[m_n].entry = entry;
        ++m_sinceMarker;
        ++m_n;
        if (m_sinceMarker == 3) {
            // The group's first two vertices take their final normals from
            // the third's entry. Only within this frame's stream.
            // (A marker resets the count, so neither of them is one.)
            for (std::int32_t back = i - 2; back < i; ++back)
                if (back >= 0) m_ref[static_cast<std::size_t>(back)] = entry;
        }
        if (m_n == 3) Triangle();
    }

    // The table entry of a key, appended zeroed when new.
    std::int32_t Entry(std::uint32_t key) {
        auto found = m_byKey.find(key);
        if (found != m_byKey.end()) return found->second;
        POLY_NODE zero;
        std::memset(&zero, 0, sizeof zero);
        zero.colour = key;
        m_table.Add(zero);
        const std::int32_t entry = m_table.Count() - 1;
        m_byKey.emplace(key, entry);
        return entry;
    }

    // A full window: the generator's own order of corners, then the face
    // normal and the texture directions added to the three entries; the
    // window moves on by one.
    void Triangle() {
        m_n = 2;
        m_parity = 1 - m_parity;
        if (m_kind == kMarkerList) {
            m_parity = 0;
            m_n = 0;
            m_sinceMarker = 0;
        } else if (m_kind == kMarkerStrip && m_parity == 1) {
            std::swap(m_win[0], m_win[1]);
        }
        float e1[3], e2[3];
        Sub(m_win[1].pos, m_win[0].pos, e1);
        Sub(m_win[2].pos, m_win[0].pos, e2);
        if (m_normals) AddFaceNormal(e1, e2);
        if (m_tangents) AddTextureDirections(e1, e2);
        m_win[0] = m_win[1];
        m_win[1] = m_win[2];
    }

    void AddFaceNormal(const float* e1, const float* e2) {
        float face[3];
        Cross(e1, e2, face);
        const float len = std::sqrt(face[0] * face[0] + face[1] * face[1] + face[2] * face[2]);
        if (len == 0.0f) return;  // a face of no area adds nothing
        face[0] /= len;
        face[1] /= len;
        face[2] /= len;
        for (const WindowSlot& s : m_win) AddTo(m_table[s.entry].normal, face);
    }

    void AddTextureDirections(const float* e1, const float* e2) {
        const float du1 = m_win[1].tex[0] - m_win[0].tex[0],
                    dv1 = m_win[1].tex[1] - m_win[0].tex[1];
        const float du2 = m_win[2].tex[0] - m_win[0].tex[0],
                    dv2 = m_win[2].tex[1] - m_win[0].tex[1];
        const float d = du1 * dv2 - du2 * dv1;
        if (!(std::fabs(d) > 0.00001f)) return;  // texture-space determinant too small
        float t[3], b[3];
        for (int a = 0; a < 3; ++a) {
            t[a] = (dv2 * e1[a] - dv1 * e2[a]) / d;
            b[a] = (du1 * e2[a] - du2 * e1[a]) / d;
        }
        for (const WindowSlot& s : m_win) {
            AddTo(m_table[s.entry].tangent, t);
            AddTo(m_table[s.entry].binormal, b);
        }
    }

    // After the frame's stream: the nearest table normal of each vertex's sums.
    void WriteIndices(POLY_FRAME& f) {
        for (std::int32_t i = 0; i < f.m_packed.Count(); ++i) {
            const std::int32_t e = m_ref[static_cast<std::size_t>(i)];
            if (e < 0 || e >= m_table.Count()) continue;  // a marker before any vertex
            PACKED_VERTEX& p = f.m_packed[i];
            if (m_normals) p.normal = static_cast<std::uint8_t>(NearestNormal(m_table[e].normal));
            if (m_tangents) {
                p.binormal = static_cast<std::uint8_t>(NearestNormal(m_table[e].binormal));
                p.tangent = static_cast<std::uint8_t>(NearestNormal(m_table[e].tangent));
            }
        }
    }

    MeshObject& m_mesh;
    const bool m_normals, m_weld, m_tangents;
    Queue<POLY_NODE> m_table;
    std::unordered_map<std::uint32_t, std::int32_t> m_byKey;
    std::uint32_t m_kind = kMarkerList;
    int m_sinceMarker = 0;
    int m_n = 0, m_parity = 0;
    WindowSlot m_win[3] = {};
    std::vector<std::int32_t> m_ref;  // table entry of each stream position (-1: none)
};

}  // namespace

void MeshObject::AutoNormalsAfterCompression(bool normals, bool weld, bool tangents) {
    // 1. What is asked for and not done yet.
    if (m_frames.Count() == 0 || m_frames[0].m_packed.Count() == 0) return;
    if (normals && m_normalsDone == 1) normals = false;
    const PACKED_VERTEX& first = m_frames[0].m_packed[0];
    if (tangents && (first.tangent != 0 || first.binormal != 0)) tangents = false;
    if (!normals && !tangents) return;
    // 2-3. Every frame through one generator.
    m_normalsDone = 1;
    NormalGenerator generator(*this, normals, weld, tangents);
    for (POLY_FRAME& f : m_frames) generator.Frame(f);
    // 4. The triangle lists again, then the table goes.
    PrepareTriangles();
    generator.Release();
}

// ---------------------------------------------------------------- triangles

namespace {

// Calls fn(kind, first, end) for every group of the frame's stream: the
// drawn vertices first .. end - 1 (no marker among them) of a list, strip or
// fan. The stream's first group is a list.
template <typename Fn>
void ForEachGroup(const MeshObject& m, const POLY_FRAME& f, Fn fn) {
    // What each colour index opens: 0 nothing (a drawn vertex), else a group.
    std::uint32_t kinds[256];
    for (int c = 0; c < 256; ++c) {
        const std::uint32_t colour = c < m.m_colours.Count() ? m.m_colours[c] : kWhite;
        kinds[c] =
            colour == kMarkerStrip || colour == kMarkerList || colour == kMarkerFan ? colour : 0;
    }
    const std::int32_t count = f.m_packed.Count();
    const PACKED_VERTEX* packed = f.m_packed.Data();
    std::uint32_t kind = kMarkerList;
    std::int32_t first = 0;
    std::uint32_t anyMarker = 0;
    for (std::uint32_t k : kinds) anyMarker |= k;
    // Without a marker in the table the stream is one list.
    if (anyMarker == 0) first = count;
    for (std::int32_t i = first; i < count; ++i) {
        const std::uint32_t opens = kinds[packed[i].colour];
        if (opens == 0) continue;
        if (i > first) fn(kind, first, i);
        kind = opens;
        first = i + 1;
    }
    if (anyMarker == 0 && count > 0) fn(kMarkerList, 0, count);
    if (anyMarker != 0 && count > first) fn(kind, first, count);
}

// Calls fn(i0, i1, i2) with the stream positions of every triangle of the
// frame, in the order of the triangle list. Numbering a group's drawn
// vertices 0, 1, 2 ...: list (0, 1, 2), (3, 4, 5) ...; strip (0, 1, 2),
// (2, 1, 3), (2, 3, 4), (4, 3, 5) ...; fan (0, 1, 2), (0, 2, 3) ...; one or
// two vertices left over at the end of a list make no triangle.
template <typename Fn>
void WalkTriangles(const MeshObject& m, const POLY_FRAME& f, Fn fn) {
    ForEachGroup(m, f, [&](std::uint32_t kind, std::int32_t s, std::int32_t e) {
        const std::int32_t n = e - s;
        if (kind == kMarkerList) {
            for (std::int32_t k = 0; k + 3 <= n; k += 3) fn(s + k, s + k + 1, s + k + 2);
        } else if (kind == kMarkerStrip) {
            for (std::int32_t k = 0; k + 3 <= n; ++k)
                if (k % 2 == 0)
                    fn(s + k, s + k + 1, s + k + 2);
                else
                    fn(s + k + 1, s + k, s + k + 2);
        } else {
            for (std::int32_t k = 0; k + 3 <= n; ++k) fn(s, s + k + 1, s + k + 2);
        }
    });
}

// The drawn vertices of a group that some triangle uses: all of a strip or
// fan of three or more, a list's up to its last whole triangle.
std::int32_t UsedOfGroup(std::uint32_t kind, std::int32_t n) {
    if (n < 3) return 0;
    return kind == kMarkerList ? n / 3 * 3 : n;
}

// The positions BuildNode gives a frame's bytes, per axis and byte value:
// the same arithmetic, done 256 times instead of once a vertex.
struct AxisTables {
    float value[3][256];
    explicit AxisTables(const POLY_FRAME& f) {
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 256; ++b)
                value[a][b] = (static_cast<float>(b) - f.m_offset[a]) * f.m_scale[a];
    }
    void Position(const PACKED_VERTEX& p, float* out) const {
        out[0] = value[0][p.x];
        out[1] = value[1][p.y];
        out[2] = value[2][p.z];
    }
};

}  // namespace

void MeshObjectX::PrepareTriangles() {
    m_trianglesDue = false;
    m_collisionTrees.clear();
    if (m_frames.Count() == 0) return;
    // 1-2. Every frame's stream decoded into its triangle list.
    for (POLY_FRAME& f : m_frames) {
        f.m_triangles.Clear(false);
        std::int32_t triangles = 0;
        WalkTriangles(*this, f, [&](std::int32_t, std::int32_t, std::int32_t) { ++triangles; });
        POLY_NODE* out = nullptr;
        if (!f.m_triangles.Append(3 * triangles, &out)) continue;
        WalkTriangles(*this, f, [&](std::int32_t a, std::int32_t b, std::int32_t c) {
            BuildNode(*this, f, a, out++);
            BuildNode(*this, f, b, out++);
            BuildNode(*this, f, c, out++);
        });
    }
    // 3. The work list: a copy of frame 0's list.
    m_work.Clear(false);
    const Queue<POLY_NODE>& first = m_frames[0].m_triangles;
    POLY_NODE* work = nullptr;
    if (m_work.Append(first.Count(), &work) && first.Count() > 0)
        std::memcpy(work, first.Data(), sizeof(POLY_NODE) * std::size_t(first.Count()));
    // 4. The colouring check.
    CheckIfColoringNeeded();
}

void MeshObjectX::PrepareTrianglesWhenUsed() {
    m_work.Clear(false);
    for (POLY_FRAME& f : m_frames) f.m_triangles.Clear(false);
    m_collisionTrees.clear();
    m_trianglesDue = m_frames.Count() > 0;
    CheckIfColoringNeeded();
}

void MeshObjectX::EnsureTriangles() {
    if (m_trianglesDue) PrepareTriangles();
}

void MeshObjectX::CheckIfColoringNeeded() {
    m_coloringNeeded = 0;
    for (std::uint32_t c : m_colours)
        if (c < kFirstReserved && c != kWhite) {
            m_coloringNeeded = 1;
            return;
        }
}

namespace {

// How many triangles of its group use the group's k-th of n drawn vertices.
std::uint64_t Uses(std::uint32_t kind, std::int32_t k, std::int32_t n) {
    if (n < 3) return 0;
    if (kind == kMarkerList) return k < n / 3 * 3 ? 1 : 0;
    if (kind == kMarkerStrip) return std::uint64_t(std::min(k, n - 3) - std::max(0, k - 2) + 1);
    if (k == 0) return std::uint64_t(n - 2);
    return k == 1 || k == n - 1 ? 1 : 2;
}

// The sums over the corners of the frame's (due) triangle list, per axis, as
// adding them one by one in list order into a double gives them; returns
// the number of triangles.
//
// Each axis has at most 256 values, one per byte. When every partial sum of
// that one-by-one addition is bound to be exact (all values multiples of the
// smallest one's unit, the sum of their sizes within the double's 53 bits
// of it), the sum is computed exactly from how often each byte is used;
// otherwise the corners are added one by one.
std::int64_t DueCornerSums(const MeshObject& m, const POLY_FRAME& f, double* sums) {
    const AxisTables axes(f);
    const PACKED_VERTEX* packed = f.m_packed.Data();
    std::uint64_t uses[3][256] = {};
    std::int64_t triangles = 0;
    ForEachGroup(m, f, [&](std::uint32_t kind, std::int32_t s, std::int32_t e) {
        const std::int32_t n = e - s;
        if (n < 3) return;
        triangles += kind == kMarkerList ? n / 3 : n - 2;
        for (std::int32_t k = 0; k < n; ++k) {
            const std::uint64_t u = kind == kMarkerList ? (k < n / 3 * 3) : Uses(kind, k, n);
            const PACKED_VERTEX& p = packed[s + k];
            uses[0][p.x] += u;
            uses[1][p.y] += u;
            uses[2][p.z] += u;
        }
    });
    bool exact = true;
    for (int a = 0; a < 3 && exact; ++a) {
        int unit = INT32_MAX;  // exponent of the smallest unit in the last place
        double size = 0;       // the sum of |value| x uses, rounded up
        for (int b = 0; b < 256; ++b) {
            const float v = axes.value[a][b];
            if (uses[a][b] == 0 || v == 0.0f) continue;
            if (!std::isfinite(v)) exact = false;
            int e = 0;
            std::frexp(v, &e);
            unit = std::min(unit, e - 24);
            size +=
                std::fabs(static_cast<double>(v)) * static_cast<double>(uses[a][b]) * (1 + 1e-12);
        }
        if (unit == INT32_MAX) {
            sums[a] = 0.0;
            continue;
        }
        if (!(size < std::ldexp(1.0, 52 + unit))) {
            exact = false;
            break;
        }
        std::int64_t total = 0;
        for (int b = 0; b < 256; ++b) {
            const float v = axes.value[a][b];
            if (uses[a][b] == 0 || v == 0.0f) continue;
            total += static_cast<std::int64_t>(std::ldexp(static_cast<double>(v), -unit)) *
                     static_cast<std::int64_t>(uses[a][b]);
        }
        sums[a] = std::ldexp(static_cast<double>(total), unit);
    }
    if (exact) return triangles;
    double s0 = 0, s1 = 0, s2 = 0;
    WalkTriangles(m, f, [&](std::int32_t i0, std::int32_t i1, std::int32_t i2) {
        for (std::int32_t i : {i0, i1, i2}) {
            float q[3];
            axes.Position(packed[i], q);
            s0 += q[0];
            s1 += q[1];
            s2 += q[2];
        }
    });
    sums[0] = s0;
    sums[1] = s1;
    sums[2] = s2;
    return triangles;
}

}  // namespace

namespace {

// Centre: the mean of the corners (an empty frame gets (0, 0, 0)).
void Mean(const double* sum, std::int64_t nodes, float* centre) {
    for (int a = 0; a < 3; ++a)
        centre[a] = nodes ? static_cast<float>(sum[a] / static_cast<double>(nodes)) : 0.0f;
}

// The sphere of a built list: the mean of its nodes (a vertex counts once per
// triangle it is in) and the largest distance from it.
void ListSphere(POLY_FRAME& f) {
    double sum[3] = {0, 0, 0};
    for (const POLY_NODE& node : f.m_triangles)
        for (int a = 0; a < 3; ++a) sum[a] += node.pos[a];
    Mean(sum, f.m_triangles.Count(), f.m_centre);
    float best = 0.0f;
    for (const POLY_NODE& node : f.m_triangles) {
        float d[3];
        Sub(node.pos, f.m_centre, d);
        const float r = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (r > best) best = r;
    }
    f.m_radius = std::sqrt(best);
}

// The same sphere while the list is due, from the packed stream: the sums
// as DueCornerSums gives them, and the largest distance over the vertices
// a triangle uses, each once (a largest value depends neither on the order
// nor on repeats), from squares per axis and byte made as ListSphere makes
// them and added in its order.
void DueSphere(const MeshObject& m, POLY_FRAME& f) {
    double sum[3];
    Mean(sum, 3 * DueCornerSums(m, f, sum), f.m_centre);
    const AxisTables axes(f);
    float square[3][256];
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 256; ++b) {
            const float d = axes.value[a][b] - f.m_centre[a];
            square[a][b] = d * d;
        }
    const PACKED_VERTEX* packed = f.m_packed.Data();
    auto dist2 = [&](const PACKED_VERTEX& p) {
        return square[0][p.x] + square[1][p.y] + square[2][p.z];
    };
    float b0 = 0, b1 = 0;
    ForEachGroup(m, f, [&](std::uint32_t kind, std::int32_t s, std::int32_t e) {
        const std::int32_t end = s + UsedOfGroup(kind, e - s);
        std::int32_t i = s;
        for (; i + 1 < end; i += 2) {
            const float r = dist2(packed[i]), t = dist2(packed[i + 1]);
            if (r > b0) b0 = r;
            if (t > b1) b1 = t;
        }
        if (i < end && dist2(packed[i]) > b0) b0 = dist2(packed[i]);
    });
    f.m_radius = std::sqrt(std::max(b0, b1));
}

}  // namespace

void MeshObjectX::CalcMaxRadius() {
    for (POLY_FRAME& f : m_frames) {
        if (TrianglesDue())
            DueSphere(*this, f);
        else
            ListSphere(f);
    }
    m_spheresDue = false;
}

void MeshObjectX::CalcMaxRadiusWhenUsed() {
    m_spheresDue = m_frames.Count() > 0;
}

void MeshObjectX::EnsureSpheres() {
    if (m_spheresDue) CalcMaxRadius();
}

// ---------------------------------------------------------------- cel shading

int CelShadeRows(int colourCount) {
    int rows = 1;
    while (rows < colourCount && rows <= 16384) rows *= 2;
    return rows > 16384 ? colourCount : rows;
}

void CelShadeTexels(const Queue<std::uint32_t>& colours, int rows, std::uint8_t* out) {
    static const int kRamp[kCelWidth] = {100, 160, 160, 160, 160, 160, 160, 207,
                                         255, 255, 255, 255, 255, 255, 255, 255};
    for (int r = 0; r < rows; ++r) {
        // A mesh without colours gets white rows.
        std::uint32_t c = r < colours.Count() ? colours[r] : colours.Count() ? colours[0] : kWhite;
        if (c >= kFirstReserved) c = kWhite;
        int red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF;
        for (int k = 0; k < kCelWidth; ++k) {
            std::uint8_t* t = out + (static_cast<std::size_t>(r) * kCelWidth + k) * 4;
            t[0] = static_cast<std::uint8_t>(red * kRamp[k] / 255);
            t[1] = static_cast<std::uint8_t>(green * kRamp[k] / 255);
            t[2] = static_cast<std::uint8_t>(blue * kRamp[k] / 255);
            t[3] = 255;
        }
    }
}

void MeshObjectX::MakeCelShadeTexutre() {
    if (m_celTexture != 0) return;
    int rows = CelShadeRows(m_colours.Count());
    m_celRowScale = 1.0f / static_cast<float>(rows);
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(rows) * kCelWidth * 4);
    CelShadeTexels(m_colours, rows, texels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    GLuint name = 0;
    glGenTextures(1, &name);
    m_celTexture = name;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kCelWidth, rows, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
}

}  // namespace __TARNEX__
