// The mesh model: the DDD reader and writer, clearing, node construction.
#include "gfx3d/meshobject.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "gfx3d/ddd.h"
#include "gl/gl.h"
#include "gl/glext.h"

namespace __TARNEX__ {

// ---------------------------------------------------------------- helpers

int NearestNormal(const float v[3]) {
    float n[3] = {v[0], v[1], v[2]};
    float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len != 0.0f) {
        n[0] /= len;
        n[1] /= len;
        n[2] /= len;
    }
    float best = 10000.0f;
    int index = 0;
    for (int i = 0; i < kNumNormals; ++i) {
        float dx = n[0] - gAvertexnormals[i][0];
        float dy = n[1] - gAvertexnormals[i][1];
        float dz = n[2] - gAvertexnormals[i][2];
        float d = dx * dx + dy * dy + dz * dz;
        if (d <= best) {
            index = i;
            best = d;
            if (d == 0.0f) break;
        }
    }
    return index;
}

namespace {

const float* TableNormal(std::uint8_t index) {
    return gAvertexnormals[index < kNumNormals ? index : 0];
}

}  // namespace

void BuildNode(const MeshObject& m, const POLY_FRAME& f, std::int32_t i, POLY_NODE* out) {
    const PACKED_VERTEX& p = f.m_packed[i];
    std::memset(out, 0, sizeof *out);
    out->pos[0] = (static_cast<float>(p.x) - f.m_offset[0]) * f.m_scale[0];
    out->pos[1] = (static_cast<float>(p.y) - f.m_offset[1]) * f.m_scale[1];
    out->pos[2] = (static_cast<float>(p.z) - f.m_offset[2]) * f.m_scale[2];
    std::memcpy(out->normal, TableNormal(p.normal), sizeof out->normal);
    std::memcpy(out->tangent, TableNormal(p.tangent), sizeof out->tangent);
    std::memcpy(out->binormal, TableNormal(p.binormal), sizeof out->binormal);
    // The reader and Compress keep the tables as long as the stream; a mesh
    // assembled by hand that breaks this draws with (0, 0) and white.
    out->tex[0] = i < m.m_texU.Count() ? m.m_texU[i] : 0.0f;
    out->tex[1] = i < m.m_texV.Count() ? -m.m_texV[i] : 0.0f;
    out->colour = p.colour < m.m_colours.Count() ? m.m_colours[p.colour] : kWhite;
    out->colourIndex = p.colour;
}

// ---------------------------------------------------------------- clearing

void MeshObject::Clear(bool release) {
    m_texU.Clear(release);
    m_texV.Clear(release);
    m_colours.Clear(release);
    m_work.Clear(release);
    for (POLY_FRAME& f : m_frames) {
        f.m_nodes.Clear(release);
        f.m_packed.Clear(release);
        f.m_triangles.Clear(release);
    }
    m_frames.Clear(release);
    m_normalsDone = 0;
}

void MeshObjectX::Clear(bool release) {
    MeshObject::Clear(release);
    if (glDeleteBuffersArb) {
        if (m_staticBuffer) glDeleteBuffersArb(1, &m_staticBuffer);
        if (m_dynamicBuffer) glDeleteBuffersArb(1, &m_dynamicBuffer);
    }
    if (m_celTexture) glDeleteTextures(1, &m_celTexture);
    m_staticBuffer = 0;
    m_dynamicBuffer = 0;
    m_celTexture = 0;
}

// ---------------------------------------------------------------- reader

namespace {

// A bounds-checked little-endian cursor over the file's bytes.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_p(data), m_left(size) {}
    std::size_t Left() const { return m_left; }
    bool U32(std::uint32_t* v) {
        if (m_left < 4) return false;
        *v = static_cast<std::uint32_t>(m_p[0]) | static_cast<std::uint32_t>(m_p[1]) << 8 |
             static_cast<std::uint32_t>(m_p[2]) << 16 | static_cast<std::uint32_t>(m_p[3]) << 24;
        Skip(4);
        return true;
    }
    bool I32(std::int32_t* v) {
        std::uint32_t u;
        if (!U32(&u)) return false;
        std::memcpy(v, &u, 4);
        return true;
    }
    bool F32(float* v) {
        std::uint32_t u;
        if (!U32(&u)) return false;
        std::memcpy(v, &u, 4);
        return true;
    }
    bool F64(double* v) {
        std::uint32_t lo, hi;
        if (!U32(&lo) || !U32(&hi)) return false;
        std::uint64_t u = static_cast<std::uint64_t>(hi) << 32 | lo;
        std::memcpy(v, &u, 8);
        return true;
    }
    const std::uint8_t* Bytes(std::size_t n) {
        if (m_left < n) return nullptr;
        const std::uint8_t* p = m_p;
        Skip(n);
        return p;
    }

private:
    void Skip(std::size_t n) {
        m_p += n;
        m_left -= n;
    }
    const std::uint8_t* m_p;
    std::size_t m_left;
};

std::uint32_t MarkerKind(std::uint32_t colour) {
    return colour >= kMarkerFan ? colour : 0;
}

bool Refuse(std::string* why, const char* fmt, long long a = 0, long long b = 0, long long c = 0,
            long long d = 0) {
    if (why) {
        char text[256];
        std::snprintf(text, sizeof text, fmt, a, b, c, d);
        *why = text;
    }
    return false;
}

}  // namespace

bool MeshObject::Load(const char* path, bool unpack) {
    Clear(true);
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    // One block of the file's size, then whatever more there is (a file that
    // grows while it is read is read to its end).
    std::vector<std::uint8_t> bytes;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        long size = std::ftell(file);
        if (size > 0) bytes.resize(static_cast<std::size_t>(size));
        std::rewind(file);
    }
    std::size_t have = std::fread(bytes.data(), 1, bytes.size(), file);
    bytes.resize(have);
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) return false;
    return LoadFromMemory(bytes.data(), bytes.size(), unpack);
}

bool MeshObject::LoadFromMemory(const std::uint8_t* data, std::size_t size, bool unpack,
                                std::string* why) {
    Clear(true);
    bool ok = [&]() -> bool {
        Reader r(data, size);
        std::uint32_t magic;
        double version;
        std::int32_t frames, colours, pairs;
        if (!r.U32(&magic) || !r.F64(&version) || !r.I32(&frames) || !r.I32(&colours) ||
            !r.I32(&pairs))
            return Refuse(why, "file of %lld bytes ends inside the %lld-byte header",
                          static_cast<long long>(size), kDDDHeaderSize);
        if (magic != kDDDMagic)
            return Refuse(why, "magic 0x%08llX, expected 0x%08llX", magic, kDDDMagic);
        if (!(version == kDDDVersion)) {
            if (why) {
                char text[128];
                std::snprintf(text, sizeof text, "version %.17g, expected %.2f", version,
                              kDDDVersion);
                *why = text;
            }
            return false;
        }
        if (frames < 0 || colours < 0 || pairs < 0)
            return Refuse(why, "negative count: %lld frames, %lld colours, %lld texture pairs",
                          frames, colours, pairs);
        std::uint64_t tables = static_cast<std::uint64_t>(colours) * kDDDColourSize +
                               static_cast<std::uint64_t>(pairs) * kDDDTexPairSize;
        if (tables > r.Left())
            return Refuse(why, "%lld colours and %lld texture pairs need %lld bytes, %lld left",
                          colours, pairs, static_cast<long long>(tables),
                          static_cast<long long>(r.Left()));
        if (static_cast<std::uint64_t>(frames) * kDDDFrameHeaderSize > r.Left() - tables)
            return Refuse(why, "%lld frames cannot fit in the %lld bytes after the tables", frames,
                          static_cast<long long>(r.Left() - tables));

        if (!m_colours.Reserve(colours) || !m_texU.Reserve(pairs) || !m_texV.Reserve(pairs) ||
            !m_frames.Reserve(frames))
            return Refuse(why, "out of memory");
        for (std::int32_t i = 0; i < colours; ++i) {
            std::uint32_t c = 0;
            r.U32(&c);  // the sizes were checked above
            m_colours.Add(c);
        }
        for (std::int32_t i = 0; i < pairs; ++i) {
            float u = 0, v = 0;
            r.F32(&u);
            r.F32(&v);
            m_texU.Add(u);
            m_texV.Add(v);
        }

        for (std::int32_t fi = 0; fi < frames; ++fi) {
            std::int32_t count;
            POLY_FRAME frame;
            if (!r.I32(&count) || !r.F32(&frame.m_offset[0]) || !r.F32(&frame.m_offset[1]) ||
                !r.F32(&frame.m_offset[2]) || !r.F32(&frame.m_scale[0]) ||
                !r.F32(&frame.m_scale[1]) || !r.F32(&frame.m_scale[2]))
                return Refuse(why, "file ends inside the header of frame %lld", fi);
            if (count < 0) return Refuse(why, "frame %lld has %lld vertices", fi, count);
            for (int a = 0; a < 3; ++a)
                if (!std::isfinite(frame.m_offset[a]) || !std::isfinite(frame.m_scale[a]))
                    return Refuse(why, "frame %lld: offset or scale of axis %lld is not finite", fi,
                                  a);
            if (fi > 0 && count != m_frames[0].m_packed.Count())
                return Refuse(why, "frame %lld has %lld vertices, frame 0 has %lld", fi, count,
                              m_frames[0].m_packed.Count());
            if (count > pairs)
                return Refuse(why, "frame %lld has %lld vertices but only %lld texture pairs", fi,
                              count, pairs);
            const std::uint8_t* v = r.Bytes(static_cast<std::size_t>(count) * kDDDVertexSize);
            if (!v)
                return Refuse(why, "file ends inside the %lld vertices of frame %lld", count, fi);
            if (!frame.m_packed.Reserve(count)) return Refuse(why, "out of memory");
            for (std::int32_t i = 0; i < count; ++i, v += kDDDVertexSize) {
                PACKED_VERTEX p{v[0], v[1], v[2], v[3], 0, 0, v[4]};
                if (p.normal > kDDDMaxNormalIndex)
                    return Refuse(why, "frame %lld vertex %lld: normal index %lld above %lld", fi,
                                  i, p.normal, kDDDMaxNormalIndex);
                if (p.colour >= colours)
                    return Refuse(why,
                                  "frame %lld vertex %lld: colour index %lld, colour count %lld",
                                  fi, i, p.colour, colours);
                if (fi > 0 && MarkerKind(m_colours[p.colour]) !=
                                  MarkerKind(m_colours[m_frames[0].m_packed[i].colour]))
                    return Refuse(why, "frame %lld vertex %lld: group marker differs from frame 0",
                                  fi, i);
                frame.m_packed.Add(p);
            }
            POLY_FRAME& added = m_frames.Add(std::move(frame));
            if (unpack) {
                if (!added.m_nodes.Reserve(count)) return Refuse(why, "out of memory");
                for (std::int32_t i = 0; i < count; ++i) {
                    POLY_NODE node;
                    BuildNode(*this, added, i, &node);
                    added.m_nodes.Add(node);
                }
            }
        }
        if (r.Left() != 0)
            return Refuse(why, "%lld bytes after the last frame", static_cast<long long>(r.Left()));
        return true;
    }();
    if (!ok) {
        Clear(true);
        return false;
    }
    m_normalsDone = 1;
    return true;
}

// ---------------------------------------------------------------- writer

namespace {

void PutU32(std::vector<std::uint8_t>* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutF32(std::vector<std::uint8_t>* out, float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    PutU32(out, u);
}
void PutI32(std::vector<std::uint8_t>* out, std::int32_t v) {
    PutU32(out, static_cast<std::uint32_t>(v));
}

}  // namespace

void MeshObject::SaveToMemory(std::vector<std::uint8_t>* out) const {
    out->clear();
    // The writer never emits more texture pairs than both tables hold.
    std::int32_t pairs = m_texU.Count() < m_texV.Count() ? m_texU.Count() : m_texV.Count();
    std::uint64_t version;
    std::memcpy(&version, &kDDDVersion, 8);
    PutU32(out, kDDDMagic);
    PutU32(out, static_cast<std::uint32_t>(version));
    PutU32(out, static_cast<std::uint32_t>(version >> 32));
    PutI32(out, m_frames.Count());
    PutI32(out, m_colours.Count());
    PutI32(out, pairs);
    for (std::uint32_t c : m_colours) PutU32(out, c);
    for (std::int32_t i = 0; i < pairs; ++i) {
        PutF32(out, m_texU[i]);
        PutF32(out, m_texV[i]);
    }
    for (const POLY_FRAME& f : m_frames) {
        PutI32(out, f.m_packed.Count());
        for (float o : f.m_offset) PutF32(out, o);
        for (float s : f.m_scale) PutF32(out, s);
        for (const PACKED_VERTEX& p : f.m_packed) {
            out->push_back(p.x);
            out->push_back(p.y);
            out->push_back(p.z);
            out->push_back(p.normal);
            out->push_back(p.colour);
        }
    }
}

bool MeshObject::Save(const char* path) const {
    std::vector<std::uint8_t> bytes;
    SaveToMemory(&bytes);
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = (std::fclose(file) == 0) && ok;
    return ok;
}

}  // namespace __TARNEX__
