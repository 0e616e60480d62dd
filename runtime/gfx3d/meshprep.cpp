// Mesh preparation: packing full vertices, the normal generator, triangle
// decoding, bounding spheres and the cel-shade ramp.
#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "gfx3d/meshobject.h"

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

void MeshObject::AutoNormalsAfterCompression(bool normals, bool weld, bool tangents) {
    if (m_frames.Count() == 0 || m_frames[0].m_packed.Count() == 0) return;
    if (normals && m_normalsDone == 1) normals = false;
    const PACKED_VERTEX& first = m_frames[0].m_packed[0];
    if (tangents && (first.tangent != 0 || first.binormal != 0)) tangents = false;
    if (!normals && !tangents) return;
    m_normalsDone = 1;

    // The accumulation table: colour holds the key, normal, tangent and
    // binormal the running sums. The index by key finds the one entry the
    // backward search of the table would find (keys are unique in it).
    Queue<POLY_NODE> table;
    std::unordered_map<std::uint32_t, std::int32_t> byKey;
    std::uint32_t kind = kMarkerList;
    int sinceMarker = 0;
    WindowSlot win[3] = {};
    std::vector<std::int32_t> ref;  // table entry of each stream position (-1: none)

    for (POLY_FRAME& f : m_frames) {
        const std::int32_t count = f.m_packed.Count();
        int n = 0, parity = 0;
        ref.assign(static_cast<std::size_t>(count), -1);
        for (std::int32_t i = 0; i < count; ++i) {
            POLY_NODE node;
            BuildNode(*this, f, i, &node);
            if (IsReserved(node.colour)) {
                kind = node.colour;
                n = 0;
                sinceMarker = 0;
                parity = 0;
                ref[i] = 0;  // entry 0, when the table has one
                continue;
            }
            const PACKED_VERTEX& p = f.m_packed[i];
            std::uint32_t key =
                weld ? p.x + 256u * p.y + 65536u * p.z : static_cast<std::uint32_t>(i);
            auto found = byKey.find(key);
            std::int32_t entry;
            if (found != byKey.end()) {
                entry = found->second;
            } else {
                POLY_NODE zero;
                std::memset(&zero, 0, sizeof zero);
                zero.colour = key;
                table.Add(zero);
                entry = table.Count() - 1;
                byKey.emplace(key, entry);
            }
            ref[i] = entry;
            std::memcpy(win[n].pos, node.pos, sizeof win[n].pos);
            std::memcpy(win[n].tex, node.tex, sizeof win[n].tex);
            win[n].entry = entry;
            ++sinceMarker;
            ++n;
            if (sinceMarker == 3) {
                // The group's first two vertices take their final normals from
                // the third's entry. Only within this frame's stream.
                // (A marker resets the count, so neither of them is one.)
                for (std::int32_t back = i - 2; back < i; ++back)
                    if (back >= 0) ref[back] = entry;
            }
            if (n == 3) {
                n = 2;
                parity = 1 - parity;
                if (kind == kMarkerList) {
                    parity = 0;
                    n = 0;
                    sinceMarker = 0;
                } else if (kind == kMarkerStrip && parity == 1) {
                    std::swap(win[0], win[1]);
                }
                float e1[3], e2[3];
                Sub(win[1].pos, win[0].pos, e1);
                Sub(win[2].pos, win[0].pos, e2);
                if (normals) {
                    float face[3];
                    Cross(e1, e2, face);
                    float len =
                        std::sqrt(face[0] * face[0] + face[1] * face[1] + face[2] * face[2]);
                    if (len != 0.0f) {
                        face[0] /= len;
                        face[1] /= len;
                        face[2] /= len;
                        for (const WindowSlot& s : win) AddTo(table[s.entry].normal, face);
                    }
                }
                if (tangents) {
                    float du1 = win[1].tex[0] - win[0].tex[0], dv1 = win[1].tex[1] - win[0].tex[1];
                    float du2 = win[2].tex[0] - win[0].tex[0], dv2 = win[2].tex[1] - win[0].tex[1];
                    float d = du1 * dv2 - du2 * dv1;
                    if (std::fabs(d) > 0.00001f) {
                        float t[3], b[3];
                        for (int a = 0; a < 3; ++a) {
                            t[a] = (dv2 * e1[a] - dv1 * e2[a]) / d;
                            b[a] = (du1 * e2[a] - du2 * e1[a]) / d;
                        }
                        for (const WindowSlot& s : win) {
                            AddTo(table[s.entry].tangent, t);
                            AddTo(table[s.entry].binormal, b);
                        }
                    }
                }
                win[0] = win[1];
                win[1] = win[2];
            }
        }
        for (std::int32_t i = 0; i < count; ++i) {
            std::int32_t e = ref[i];
            if (e < 0 || e >= table.Count()) continue;  // a marker before any vertex
            PACKED_VERTEX& p = f.m_packed[i];
            if (normals) p.normal = static_cast<std::uint8_t>(NearestNormal(table[e].normal));
            if (tangents) {
                p.binormal = static_cast<std::uint8_t>(NearestNormal(table[e].binormal));
                p.tangent = static_cast<std::uint8_t>(NearestNormal(table[e].tangent));
            }
        }
    }
    PrepareTriangles();
    table.Clear(true);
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

// Calls fn(p0, p1, p2) with the corner positions of each triangle of the
// frame's list in list order: from the list, or (while it is due) decoded
// from the packed stream as the list will hold them.
template <typename Fn>
void VisitTriangles(const MeshObjectX& m, const POLY_FRAME& f, Fn fn) {
    if (!m.TrianglesDue()) {
        const POLY_NODE* t = f.m_triangles.Data();
        for (std::int32_t i = 0; i + 2 < f.m_triangles.Count(); i += 3)
            fn(t[i].pos, t[i + 1].pos, t[i + 2].pos);
        return;
    }
    const AxisTables axes(f);
    const PACKED_VERTEX* packed = f.m_packed.Data();
    WalkTriangles(m, f, [&](std::int32_t i0, std::int32_t i1, std::int32_t i2) {
        float p[3][3];
        axes.Position(packed[i0], p[0]);
        axes.Position(packed[i1], p[1]);
        axes.Position(packed[i2], p[2]);
        fn(p[0], p[1], p[2]);
    });
}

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

void MeshObjectX::CalcMaxRadius() {
    for (POLY_FRAME& f : m_frames) {
        // Centre: the mean of the corners (a vertex counts once per triangle
        // it is in), summed in list order.
        double s0 = 0, s1 = 0, s2 = 0;
        std::int64_t triangles = 0;
        if (TrianglesDue()) {
            double sums[3];
            triangles = DueCornerSums(*this, f, sums);
            s0 = sums[0];
            s1 = sums[1];
            s2 = sums[2];
        } else {
            VisitTriangles(*this, f, [&](const float* a, const float* b, const float* c) {
                s0 += a[0];
                s1 += a[1];
                s2 += a[2];
                s0 += b[0];
                s1 += b[1];
                s2 += b[2];
                s0 += c[0];
                s1 += c[1];
                s2 += c[2];
                ++triangles;
            });
        }
        // A list's odd nodes (one or two past the last whole triangle) count too.
        const std::int32_t whole = static_cast<std::int32_t>(3 * triangles);
        if (!TrianglesDue())
            for (std::int32_t i = whole; i < f.m_triangles.Count(); ++i) {
                s0 += f.m_triangles[i].pos[0];
                s1 += f.m_triangles[i].pos[1];
                s2 += f.m_triangles[i].pos[2];
            }
        const std::int64_t nodes = TrianglesDue() ? 3 * triangles : f.m_triangles.Count();
        // An empty frame gets the centre (0, 0, 0) and radius 0.
        const double sum[3] = {s0, s1, s2};
        for (int a = 0; a < 3; ++a)
            f.m_centre[a] = nodes ? static_cast<float>(sum[a] / static_cast<double>(nodes)) : 0.0f;
        // Radius: the largest distance from it (the same in any order).
        const float c0 = f.m_centre[0], c1 = f.m_centre[1], c2 = f.m_centre[2];
        auto dist2 = [&](const float* q) {
            const float d0 = q[0] - c0, d1 = q[1] - c1, d2 = q[2] - c2;
            return d0 * d0 + d1 * d1 + d2 * d2;
        };
        float b0 = 0, b1 = 0, b2 = 0;
        if (TrianglesDue()) {
            // Every vertex a triangle uses, once (a largest value does not
            // depend on the order or on repeats); the squares per axis and
            // byte are those dist2 makes, added in its order.
            const AxisTables axes(f);
            float square[3][256];
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 256; ++b) {
                    const float d = axes.value[a][b] - f.m_centre[a];
                    square[a][b] = d * d;
                }
            const PACKED_VERTEX* packed = f.m_packed.Data();
            ForEachGroup(*this, f, [&](std::uint32_t kind, std::int32_t s, std::int32_t e) {
                const std::int32_t end = s + UsedOfGroup(kind, e - s);
                std::int32_t i = s;
                for (; i + 1 < end; i += 2) {
                    const PACKED_VERTEX& p = packed[i];
                    const PACKED_VERTEX& q = packed[i + 1];
                    const float r = square[0][p.x] + square[1][p.y] + square[2][p.z];
                    const float t = square[0][q.x] + square[1][q.y] + square[2][q.z];
                    if (r > b0) b0 = r;
                    if (t > b1) b1 = t;
                }
                if (i < end) {
                    const PACKED_VERTEX& p = packed[i];
                    const float r = square[0][p.x] + square[1][p.y] + square[2][p.z];
                    if (r > b2) b2 = r;
                }
            });
        } else {
            VisitTriangles(*this, f, [&](const float* a, const float* b, const float* c) {
                const float ra = dist2(a), rb = dist2(b), rc = dist2(c);
                if (ra > b0) b0 = ra;
                if (rb > b1) b1 = rb;
                if (rc > b2) b2 = rc;
            });
        }
        if (!TrianglesDue())
            for (std::int32_t i = whole; i < f.m_triangles.Count(); ++i) {
                const float r = dist2(f.m_triangles[i].pos);
                if (r > b0) b0 = r;
            }
        f.m_radius = std::sqrt(std::max(b0, std::max(b1, b2)));
    }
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
