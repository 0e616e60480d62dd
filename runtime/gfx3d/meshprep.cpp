// Mesh preparation: packing full vertices, the normal generator, triangle
// decoding, bounding spheres and the cel-shade ramp.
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

void MeshObjectX::PrepareTriangles() {
    if (m_frames.Count() == 0) return;
    for (POLY_FRAME& f : m_frames) {
        f.m_triangles.Clear(false);
        POLY_NODE win[3];
        int n = 0, parity = 0;
        std::uint32_t kind = kMarkerList;
        const std::int32_t count = f.m_packed.Count();
        f.m_triangles.Reserve(count * 3);
        for (std::int32_t i = 0; i < count; ++i) {
            std::uint8_t ci = f.m_packed[i].colour;
            std::uint32_t colour = ci < m_colours.Count() ? m_colours[ci] : kWhite;
            if (colour == kMarkerStrip) {
                kind = kMarkerStrip;
                n = 0;
                parity = 0;
            } else if (colour == kMarkerList) {
                kind = kMarkerList;
                n = 0;
            } else if (colour == kMarkerFan) {
                kind = kMarkerFan;
                n = 0;
            } else {
                BuildNode(*this, f, i, &win[n]);
                if (++n == 3) {
                    f.m_triangles.Add(win[0]);
                    f.m_triangles.Add(win[1]);
                    f.m_triangles.Add(win[2]);
                    if (kind == kMarkerList) {
                        n = 0;
                    } else if (kind == kMarkerStrip) {
                        n = 2;
                        parity = 1 - parity;
                        win[parity == 1 ? 0 : 1] = win[2];
                    } else {
                        n = 2;
                        win[1] = win[2];
                    }
                }
            }
        }
    }
    m_work.Clear(false);
    const Queue<POLY_NODE>& first = m_frames[0].m_triangles;
    m_work.Reserve(first.Count());
    for (const POLY_NODE& node : first) m_work.Add(node);
    CheckIfColoringNeeded();
}

void MeshObjectX::CheckIfColoringNeeded() {
    m_coloringNeeded = 0;
    for (std::uint32_t c : m_colours)
        if (c < kFirstReserved && c != kWhite) {
            m_coloringNeeded = 1;
            return;
        }
}

void MeshObjectX::CalcMaxRadius() {
    for (POLY_FRAME& f : m_frames) {
        const Queue<POLY_NODE>& t = f.m_triangles;
        double sum[3] = {0, 0, 0};
        for (const POLY_NODE& node : t)
            for (int a = 0; a < 3; ++a) sum[a] += node.pos[a];
        // An empty frame gets the centre (0, 0, 0) and radius 0.
        for (int a = 0; a < 3; ++a)
            f.m_centre[a] = t.Count() ? static_cast<float>(sum[a] / t.Count()) : 0.0f;
        float best = 0.0f;
        for (const POLY_NODE& node : t) {
            float d[3];
            Sub(node.pos, f.m_centre, d);
            float r = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            if (r > best) best = r;
        }
        f.m_radius = std::sqrt(best);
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
