// The mesh model: the DDD reader and writer, clearing, node construction.
#include "gfx3d/meshobject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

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
    m_trianglesDue = false;
    m_spheresDue = false;
    if (release)
        std::vector<CollisionTree>().swap(m_collisionTrees);
    else
        m_collisionTrees.clear();
}

// ---------------------------------------------------------------- reader

// A bounds-checked little-endian cursor over the file's bytes: a block in
// memory, or a file of known size read a piece at a time into one buffer
// (which stays in the caches while its bytes are decoded out of it).
class DDDReader {
public:
    // The room of the buffer a file is read through.
    static constexpr std::size_t kPiece = std::size_t(512) << 10;

    DDDReader(const std::uint8_t* data, std::size_t size)
        : m_p(data), m_end(data + size), m_left(size) {}
    // `size` bytes of `file` from where it stands, read through `piece`
    // (kPiece bytes).
    DDDReader(std::FILE* file, std::size_t size, std::uint8_t* piece)
        : m_p(piece), m_end(piece), m_left(size), m_file(file), m_piece(piece) {}

    // Bytes not yet taken.
    std::size_t Left() const { return m_left; }
    // Every byte taken, and the file (if any) gave exactly as many as its
    // size said: it reads as ended now.
    bool FileEnded() {
        if (m_left != 0 || m_failed) return false;
        std::uint8_t more;
        return !m_file || (std::fread(&more, 1, 1, m_file) == 0 && !std::ferror(m_file));
    }
    bool U32(std::uint32_t* v) {
        const std::uint8_t* p = Bytes(4);
        if (!p) return false;
        *v = LoadU32(p);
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
    // The next n bytes in one place (from a file n is at most kPiece); null
    // when fewer are left.
    const std::uint8_t* Bytes(std::size_t n) {
        if (m_left < n || (Held() < n && !Refill())) return nullptr;
        const std::uint8_t* p = m_p;
        Take(n);
        return p;
    }
    // Some of the next n bytes (n at most Left()) in one place: all n, or a
    // whole number of units, at least one (a unit is at most kPiece / 2).
    // *got says how many; null when the file gives fewer than its size said.
    const std::uint8_t* Some(std::size_t n, std::size_t unit, std::size_t* got) {
        if (Held() < n && Held() < unit && !Refill()) return nullptr;
        const std::size_t held = Held();
        *got = held >= n ? n : held - held % unit;
        const std::uint8_t* p = m_p;
        Take(*got);
        return p;
    }
    // The next n bytes copied to out: those read already, the rest straight
    // from the file.
    bool CopyTo(std::uint8_t* out, std::size_t n) {
        if (m_left < n) return false;
        const std::size_t held = Held() < n ? Held() : n;
        if (held) std::memcpy(out, m_p, held);
        Take(held);
        const std::size_t rest = n - held;
        if (rest == 0) return true;
        if (std::fread(out + held, 1, rest, m_file) != rest) {
            m_failed = true;
            return false;
        }
        m_left -= rest;
        return true;
    }
    static std::uint32_t LoadU32(const std::uint8_t* p) {
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
    static float LoadF32(const std::uint8_t* p) {
        const std::uint32_t u = LoadU32(p);
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }

private:
    // Bytes read and not taken (from memory: all that are left).
    std::size_t Held() const { return static_cast<std::size_t>(m_end - m_p); }
    void Take(std::size_t n) {
        m_p += n;
        m_left -= n;
    }
    // The bytes held moved to the start of the piece, then as many more of
    // the file as fit (and it has, by its size); false when it gives fewer.
    bool Refill() {
        if (!m_file || m_failed) return false;
        const std::size_t held = Held();
        std::memmove(m_piece, m_p, held);
        std::size_t want = kPiece - held;
        if (want > m_left - held) want = m_left - held;
        const std::size_t got = std::fread(m_piece + held, 1, want, m_file);
        m_p = m_piece;
        m_end = m_piece + held + got;
        m_failed = got != want;
        return !m_failed;
    }

    const std::uint8_t* m_p;
    const std::uint8_t* m_end;
    std::size_t m_left;
    std::FILE* m_file = nullptr;
    std::uint8_t* m_piece = nullptr;
    bool m_failed = false;
};

namespace {

// Pieces of the tables and vertices are taken in whole steps of the widest
// decoder, so that every piece but the last leaves no tail behind.
constexpr std::size_t kPairUnit = 64 * kDDDTexPairSize;
constexpr std::size_t kVertexUnit = 64 * kDDDVertexSize;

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

// The block a file is read into whole: kept from one load to the next (its
// pages are in place already, so a load pays no fresh memory for it) and
// given back when it grew beyond kKeptReadBlock.
class ReadBlock {
public:
    static constexpr std::size_t kKeptReadBlock = 64u << 20;
    // At least n bytes, the first `keep` of them as they were.
    std::uint8_t* Room(std::size_t n, std::size_t keep = 0) {
        if (n > m_room) {
            std::unique_ptr<std::uint8_t[]> more(new (std::nothrow) std::uint8_t[n]);
            if (more && keep) std::memcpy(more.get(), m_data.get(), keep);
            m_data = std::move(more);
            m_room = m_data ? n : 0;
        }
        return m_data.get();
    }
    void Done() {
        if (m_room > kKeptReadBlock) {
            m_data.reset();
            m_room = 0;
        }
    }

private:
    std::unique_ptr<std::uint8_t[]> m_data;
    std::size_t m_room = 0;
};

// The size of the file, 0 when it has none (a pipe); the file is at its
// start again.
std::size_t FileLength(std::FILE* file) {
    std::size_t length = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long end = std::ftell(file);
        if (end > 0) length = static_cast<std::size_t>(end);
        std::rewind(file);
    }
    return length;
}

// The whole file in one block of its size, read without clearing the block
// first (and whatever more there is, for a file that grows while it is read).
bool ReadWholeFile(std::FILE* file, ReadBlock& block, const std::uint8_t** data,
                   std::size_t* size) {
    std::size_t length = FileLength(file);
    std::uint8_t* p = block.Room(length + 1);
    if (!p) return false;
    *size = std::fread(p, 1, length + 1, file);
    while (*size == length + 1 && !std::ferror(file)) {
        // Longer than it said (growing, or no size to be had): read on into
        // a block twice the size, the bytes so far kept.
        length = 2 * length + 65536;
        p = block.Room(length + 1, *size);
        if (!p) return false;
        *size += std::fread(p + *size, 1, length + 1 - *size, file);
    }
    *data = p;
    return std::ferror(file) == 0;
}

// The sizes of the header, checked against the bytes that follow it.
struct DDDCounts {
    std::int32_t frames = 0, colours = 0, pairs = 0;
};

// Magic, version, the three counts, and the sizes they need.
bool ReadHeader(DDDReader& r, std::size_t size, DDDCounts* n, std::string* why) {
    std::uint32_t magic;
    double version;
    if (!r.U32(&magic) || !r.F64(&version) || !r.I32(&n->frames) || !r.I32(&n->colours) ||
        !r.I32(&n->pairs))
        return Refuse(why, "file of %lld bytes ends inside the %lld-byte header",
                      static_cast<long long>(size), kDDDHeaderSize);
    if (magic != kDDDMagic)
        return Refuse(why, "magic 0x%08llX, expected 0x%08llX", magic, kDDDMagic);
    if (!(version == kDDDVersion)) {
        if (why) {
            char text[128];
            std::snprintf(text, sizeof text, "version %.17g, expected %.2f", version, kDDDVersion);
            *why = text;
        }
        return false;
    }
    if (n->frames < 0 || n->colours < 0 || n->pairs < 0)
        return Refuse(why, "negative count: %lld frames, %lld colours, %lld texture pairs",
                      n->frames, n->colours, n->pairs);
    const std::uint64_t tables = static_cast<std::uint64_t>(n->colours) * kDDDColourSize +
                                 static_cast<std::uint64_t>(n->pairs) * kDDDTexPairSize;
    if (tables > r.Left())
        return Refuse(why, "%lld colours and %lld texture pairs need %lld bytes, %lld left",
                      n->colours, n->pairs, static_cast<long long>(tables),
                      static_cast<long long>(r.Left()));
    if (static_cast<std::uint64_t>(n->frames) * kDDDFrameHeaderSize > r.Left() - tables)
        return Refuse(why, "%lld frames cannot fit in the %lld bytes after the tables", n->frames,
                      static_cast<long long>(r.Left() - tables));
    return true;
}

// The marker kind of every colour index a vertex can hold (0: a colour).
void MarkerKinds(const Queue<std::uint32_t>& colours, std::uint32_t* kinds) {
    for (int c = 0; c < 256; ++c) kinds[c] = c < colours.Count() ? MarkerKind(colours[c]) : 0;
}

}  // namespace

namespace {
long gReadAgain = 0;
}  // namespace

long DDDFilesReadAgain() {
    return gReadAgain;
}

bool MeshObject::Load(const char* path, bool unpack, std::string* why) {
    Clear(true);
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return Refuse(why, "cannot be read");
    // No stdio buffer: the reads go straight into the reader's piece or the
    // tables.
    std::setvbuf(file, nullptr, _IONBF, 0);
    bool loaded = false;
    const std::size_t length = FileLength(file);
    static const std::unique_ptr<std::uint8_t[]> piece(new (std::nothrow)
                                                           std::uint8_t[DDDReader::kPiece]);
    if (length > 0 && piece) {
        // Read and decoded a piece at a time. Anything but a whole valid file
        // of the size it had is read again below.
        DDDReader r(file, length, piece.get());
        loaded = Read(r, unpack, nullptr) && r.FileEnded();
        if (!loaded) Clear(true);
    }
    if (!loaded) {
        // A file without a size (a pipe), refused, or changed while it was
        // read: read whole as it is now, which gives the result and the
        // reason.
        ++gReadAgain;
        static ReadBlock block;
        const std::uint8_t* bytes = nullptr;
        std::size_t size = 0;
        const bool read = ReadWholeFile(file, block, &bytes, &size);
        if (!read) Refuse(why, "cannot be read");
        loaded = read && LoadFromMemory(bytes, size, unpack, why);
        block.Done();
    }
    std::fclose(file);
    return loaded;
}

#if defined(__GNUC__) && defined(__x86_64__)
#define TARNEX_DECODE_X86 1
namespace {

// Sixteen vertices are 80 file bytes and 112 bytes of PACKED_VERTEX: seven
// 16-byte vectors. Vector j starts in record 16j / 7 and is picked from the
// 16 file bytes at SpreadStart(j): that record's, but never past the 80
// (the last vector's would reach one byte beyond them).
constexpr int SpreadStart(int j) {
    return 5 * (16 * j / 7) < 64 ? 5 * (16 * j / 7) : 64;
}
// kSpread[j] picks vector j's bytes from its 16 file bytes (0x80: zero).
struct Spread {
    std::uint8_t at[7][16];
};
constexpr Spread MakeSpread() {
    Spread s{};
    for (int j = 0; j < 7; ++j)
        for (int b = 0; b < 16; ++b) {
            const int g = 16 * j + b, record = g / 7, field = g % 7, start = SpreadStart(j);
            s.at[j][b] = field < 4    ? std::uint8_t(5 * record + field - start)
                         : field == 6 ? std::uint8_t(5 * record + 4 - start)
                                      : std::uint8_t(0x80);
        }
    return s;
}
alignas(16) constexpr Spread kSpread = MakeSpread();

// Masks of the normal and of the colour bytes of 224 bytes of PACKED_VERTEX
// (32 vertices; the pattern repeats every 112).
struct FieldMasks {
    std::uint8_t normal[224], colour[224];
};
constexpr FieldMasks MakeFieldMasks() {
    FieldMasks m{};
    for (int b = 0; b < 224; ++b) {
        m.normal[b] = b % 7 == 3 ? 0xFF : 0;
        m.colour[b] = b % 7 == 6 ? 0xFF : 0;
    }
    return m;
}
alignas(32) constexpr FieldMasks kFieldMasks = MakeFieldMasks();

std::uint8_t MaxByte(__m128i x) {
    x = _mm_max_epu8(x, _mm_srli_si128(x, 8));
    x = _mm_max_epu8(x, _mm_srli_si128(x, 4));
    x = _mm_max_epu8(x, _mm_srli_si128(x, 2));
    x = _mm_max_epu8(x, _mm_srli_si128(x, 1));
    return static_cast<std::uint8_t>(_mm_cvtsi128_si32(x));
}

// The decoders below write the whole steps of `count` vertices to dst and
// give how many vertices that was; the tail is left to the caller. The
// maxima are kept per output vector (the same fields stand at the same
// places in every step) and split into normal and colour at the end.

__attribute__((target("ssse3"))) std::int32_t DecodeSixteens(const std::uint8_t* v,
                                                             std::int32_t count, std::uint8_t* dst,
                                                             std::uint8_t* maxNormal,
                                                             std::uint8_t* maxColour) {
    const auto* spread = reinterpret_cast<const __m128i*>(kSpread.at);
    __m128i seen[7];
    for (__m128i& s : seen) s = _mm_setzero_si128();
    std::int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const std::uint8_t* in = v + std::size_t(i) * kDDDVertexSize;
        auto* out = reinterpret_cast<__m128i*>(dst + std::size_t(i) * 7);
#pragma GCC unroll 7
        for (int j = 0; j < 7; ++j) {
            const __m128i x =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + SpreadStart(j)));
            const __m128i y = _mm_shuffle_epi8(x, _mm_load_si128(spread + j));
            _mm_storeu_si128(out + j, y);
            seen[j] = _mm_max_epu8(seen[j], y);
        }
    }
    const auto* normal = reinterpret_cast<const __m128i*>(kFieldMasks.normal);
    const auto* colour = reinterpret_cast<const __m128i*>(kFieldMasks.colour);
    __m128i normals = _mm_setzero_si128(), colours = _mm_setzero_si128();
    for (int j = 0; j < 7; ++j) {
        normals = _mm_max_epu8(normals, _mm_and_si128(seen[j], _mm_load_si128(normal + j)));
        colours = _mm_max_epu8(colours, _mm_and_si128(seen[j], _mm_load_si128(colour + j)));
    }
    *maxNormal = MaxByte(normals);
    *maxColour = MaxByte(colours);
    return i;
}

// Thirty-two vertices a step: 32-byte vector j is the 16-byte vectors 2j
// and 2j + 1 of the step (each of a group of sixteen, as above), one file
// window in each lane.
__attribute__((target("avx2"))) std::int32_t DecodeThirtyTwos(const std::uint8_t* v,
                                                              std::int32_t count, std::uint8_t* dst,
                                                              std::uint8_t* maxNormal,
                                                              std::uint8_t* maxColour) {
    const auto* spread = reinterpret_cast<const __m128i*>(kSpread.at);
    __m256i pick[7], seen[7];
    for (int j = 0; j < 7; ++j) {
        pick[j] =
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_load_si128(spread + 2 * j % 7)),
                                    _mm_load_si128(spread + (2 * j + 1) % 7), 1);
        seen[j] = _mm256_setzero_si256();
    }
    std::int32_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const std::uint8_t* in = v + std::size_t(i) * kDDDVertexSize;
        auto* out = reinterpret_cast<__m256i*>(dst + std::size_t(i) * 7);
#pragma GCC unroll 7
        for (int j = 0; j < 7; ++j) {
            const int lo = 2 * j, hi = 2 * j + 1;
            const auto* a =
                reinterpret_cast<const __m128i*>(in + 80 * (lo / 7) + SpreadStart(lo % 7));
            const auto* b =
                reinterpret_cast<const __m128i*>(in + 80 * (hi / 7) + SpreadStart(hi % 7));
            const __m256i x = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(a)),
                                                      _mm_loadu_si128(b), 1);
            const __m256i y = _mm256_shuffle_epi8(x, pick[j]);
            _mm256_storeu_si256(out + j, y);
            seen[j] = _mm256_max_epu8(seen[j], y);
        }
    }
    const auto* normal = reinterpret_cast<const __m256i*>(kFieldMasks.normal);
    const auto* colour = reinterpret_cast<const __m256i*>(kFieldMasks.colour);
    __m256i normals = _mm256_setzero_si256(), colours = _mm256_setzero_si256();
    for (int j = 0; j < 7; ++j) {
        normals =
            _mm256_max_epu8(normals, _mm256_and_si256(seen[j], _mm256_load_si256(normal + j)));
        colours =
            _mm256_max_epu8(colours, _mm256_and_si256(seen[j], _mm256_load_si256(colour + j)));
    }
    *maxNormal = MaxByte(
        _mm_max_epu8(_mm256_castsi256_si128(normals), _mm256_extracti128_si256(normals, 1)));
    *maxColour = MaxByte(
        _mm_max_epu8(_mm256_castsi256_si128(colours), _mm256_extracti128_si256(colours, 1)));
    return i;
}

// Sixty-four vertices a step with byte permutes across a whole 64-byte
// vector: output vector j is picked from the 64 file bytes at
// WindowStart(j), the first byte of the record it starts in but never past
// the 320 of the step.
constexpr int WindowStart(int j) {
    return 5 * (64 * j / 7) < 256 ? 5 * (64 * j / 7) : 256;
}
struct Permutes {
    std::uint8_t at[7][64];
    std::uint64_t keep[7];  // the bytes that come from the file (tangent and binormal stay 0)
    std::uint64_t normal[7], colour[7];  // the normal and the colour bytes of vector j
};
constexpr Permutes MakePermutes() {
    Permutes s{};
    for (int j = 0; j < 7; ++j)
        for (int b = 0; b < 64; ++b) {
            const int g = 64 * j + b, record = g / 7, field = g % 7, start = WindowStart(j);
            s.normal[j] |= std::uint64_t(field == 3) << b;
            s.colour[j] |= std::uint64_t(field == 6) << b;
            if (field == 4 || field == 5) continue;
            s.at[j][b] = std::uint8_t(5 * record + (field == 6 ? 4 : field) - start);
            s.keep[j] |= std::uint64_t(1) << b;
        }
    return s;
}
alignas(64) constexpr Permutes kPermutes = MakePermutes();

__attribute__((target("avx2,avx512f,avx512bw,avx512vbmi"))) std::int32_t DecodeSixtyFours(
    const std::uint8_t* v, std::int32_t count, std::uint8_t* dst, std::uint8_t* maxNormal,
    std::uint8_t* maxColour) {
    __m512i pick[7], seen[7];
    for (int j = 0; j < 7; ++j) {
        pick[j] = _mm512_load_si512(kPermutes.at[j]);
        seen[j] = _mm512_setzero_si512();
    }
    std::int32_t i = 0;
    for (; i + 64 <= count; i += 64) {
        const std::uint8_t* in = v + std::size_t(i) * kDDDVertexSize;
        std::uint8_t* out = dst + std::size_t(i) * 7;
#pragma GCC unroll 7
        for (int j = 0; j < 7; ++j) {
            const __m512i x = _mm512_loadu_si512(in + WindowStart(j));
            const __m512i y = _mm512_maskz_permutexvar_epi8(kPermutes.keep[j], pick[j], x);
            _mm512_storeu_si512(out + 64 * j, y);
            seen[j] = _mm512_max_epu8(seen[j], y);
        }
    }
    __m512i normals = _mm512_setzero_si512(), colours = _mm512_setzero_si512();
    for (int j = 0; j < 7; ++j) {
        normals = _mm512_mask_max_epu8(normals, kPermutes.normal[j], normals, seen[j]);
        colours = _mm512_mask_max_epu8(colours, kPermutes.colour[j], colours, seen[j]);
    }
    std::uint8_t n[64], c[64];
    _mm512_storeu_si512(n, normals);
    _mm512_storeu_si512(c, colours);
    *maxNormal = *std::max_element(n, n + 64);
    *maxColour = *std::max_element(c, c + 64);
    return i;
}

// The (u, v) pairs into the two tables eight at a time.
__attribute__((target("avx2"))) std::int32_t SplitEights(const std::uint8_t* pairs,
                                                         std::int32_t count, float* u, float* v) {
    std::int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const auto* p = reinterpret_cast<const float*>(pairs + 8 * std::size_t(i));
        const __m256 a = _mm256_loadu_ps(p), b = _mm256_loadu_ps(p + 8);
        // u0 u1 u4 u5 | u2 u3 u6 u7, and the same of v: the middle quarters swapped.
        const __m256d us = _mm256_castps_pd(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m256d vs = _mm256_castps_pd(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        _mm256_storeu_pd(reinterpret_cast<double*>(u + i), _mm256_permute4x64_pd(us, 0xD8));
        _mm256_storeu_pd(reinterpret_cast<double*>(v + i), _mm256_permute4x64_pd(vs, 0xD8));
    }
    return i;
}
}  // namespace
#endif

namespace {

VertexDecoder BestDecoder() {
#if defined(TARNEX_DECODE_X86)
    if (__builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw"))
        return VertexDecoder::kAvx512;
    if (__builtin_cpu_supports("avx2")) return VertexDecoder::kAvx2;
    if (__builtin_cpu_supports("ssse3")) return VertexDecoder::kSsse3;
#endif
    return VertexDecoder::kScalar;
}

VertexDecoder& Decoder() {
    static VertexDecoder d = BestDecoder();
    return d;
}

}  // namespace

bool UseVertexDecoder(VertexDecoder d) {
    if (d == VertexDecoder::kBest) d = BestDecoder();
    bool have = d == VertexDecoder::kScalar;
#if defined(TARNEX_DECODE_X86)
    have = have || (d == VertexDecoder::kSsse3 && __builtin_cpu_supports("ssse3")) ||
           (d == VertexDecoder::kAvx2 && __builtin_cpu_supports("avx2")) ||
           (d == VertexDecoder::kAvx512 && __builtin_cpu_supports("avx512vbmi") &&
            __builtin_cpu_supports("avx512bw"));
#endif
    if (have) Decoder() = d;
    return have;
}

namespace {

// The file's (u, v) pairs into the two tables: eight a step with the AVX2
// decoders, else four with SSE2.
void SplitPairs(const std::uint8_t* pairs, std::int32_t count, float* u, float* v) {
    std::int32_t i = 0;
#if defined(TARNEX_DECODE_X86)
    if (Decoder() >= VertexDecoder::kAvx2) i = SplitEights(pairs, count, u, v);
#endif
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
        const __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(pairs + 8 * std::size_t(i)));
        const __m128 b =
            _mm_loadu_ps(reinterpret_cast<const float*>(pairs + 8 * std::size_t(i) + 16));
        _mm_storeu_ps(u + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(v + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    }
#endif
    for (; i < count; ++i) {
        u[i] = DDDReader::LoadF32(pairs + 8 * std::size_t(i));
        v[i] = DDDReader::LoadF32(pairs + 8 * std::size_t(i) + 4);
    }
}

}  // namespace

bool MeshObject::ReadTables(DDDReader& r, std::int32_t colourCount, std::int32_t pairCount) {
    std::uint32_t* c = nullptr;
    float *u = nullptr, *v = nullptr;
    if (!m_colours.Append(colourCount, &c) || !m_texU.Append(pairCount, &u) ||
        !m_texV.Append(pairCount, &v))
        return false;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (!r.CopyTo(reinterpret_cast<std::uint8_t*>(c), std::size_t(colourCount) * kDDDColourSize))
        return false;
#else
    for (std::int32_t i = 0; i < colourCount; ++i) {
        const std::uint8_t* p = r.Bytes(kDDDColourSize);
        if (!p) return false;
        c[i] = DDDReader::LoadU32(p);
    }
#endif
    for (std::int32_t done = 0; done < pairCount;) {
        std::size_t got = 0;
        const std::uint8_t* p =
            r.Some(std::size_t(pairCount - done) * kDDDTexPairSize, kPairUnit, &got);
        if (!p) return false;
        const auto step = static_cast<std::int32_t>(got / kDDDTexPairSize);
        SplitPairs(p, step, u + done, v + done);
        done += step;
    }
    return true;
}

bool MeshObject::ReadFrame(DDDReader& r, std::int32_t fi, std::int32_t pairs, bool unpack,
                           std::string* why) {
    // Vertex count, offset and scale; the count against frame 0 and the tables.
    std::int32_t count;
    POLY_FRAME frame;
    if (!r.I32(&count) || !r.F32(&frame.m_offset[0]) || !r.F32(&frame.m_offset[1]) ||
        !r.F32(&frame.m_offset[2]) || !r.F32(&frame.m_scale[0]) || !r.F32(&frame.m_scale[1]) ||
        !r.F32(&frame.m_scale[2]))
        return Refuse(why, "file ends inside the header of frame %lld", fi);
    if (count < 0) return Refuse(why, "frame %lld has %lld vertices", fi, count);
    for (int a = 0; a < 3; ++a)
        if (!std::isfinite(frame.m_offset[a]) || !std::isfinite(frame.m_scale[a]))
            return Refuse(why, "frame %lld: offset or scale of axis %lld is not finite", fi, a);
    if (fi > 0 && count != m_frames[0].m_packed.Count())
        return Refuse(why, "frame %lld has %lld vertices, frame 0 has %lld", fi, count,
                      m_frames[0].m_packed.Count());
    if (count > pairs)
        return Refuse(why, "frame %lld has %lld vertices but only %lld texture pairs", fi, count,
                      pairs);
    if (r.Left() < static_cast<std::size_t>(count) * kDDDVertexSize)
        return Refuse(why, "file ends inside the %lld vertices of frame %lld", count, fi);

    // The vertices a piece at a time, then their indices checked.
    PACKED_VERTEX* out = nullptr;
    if (!frame.m_packed.Append(count, &out)) return Refuse(why, "out of memory");
    std::uint8_t maxNormal = 0, maxColour = 0;
    for (std::int32_t done = 0; done < count;) {
        std::size_t got = 0;
        const std::uint8_t* v =
            r.Some(std::size_t(count - done) * kDDDVertexSize, kVertexUnit, &got);
        if (!v) return Refuse(why, "file ends inside the %lld vertices of frame %lld", count, fi);
        const auto step = static_cast<std::int32_t>(got / kDDDVertexSize);
        std::uint8_t n = 0, c = 0;
        DecodeVertices(v, step, out + done, &n, &c);
        maxNormal = n > maxNormal ? n : maxNormal;
        maxColour = c > maxColour ? c : maxColour;
        done += step;
    }
    const PACKED_VERTEX* first = fi > 0 ? m_frames[0].m_packed.Data() : nullptr;
    if (!VerticesValid(out, count, first, maxNormal, maxColour))
        return RefuseVertex(out, count, first, fi, why);

    POLY_FRAME& added = m_frames.Add(std::move(frame));
    if (unpack) {
        POLY_NODE* nodes = nullptr;
        if (!added.m_nodes.Append(count, &nodes)) return Refuse(why, "out of memory");
        for (std::int32_t i = 0; i < count; ++i) BuildNode(*this, added, i, &nodes[i]);
    }
    return true;
}

// The five file bytes x, y, z, normal, colour of each vertex become the
// seven of PACKED_VERTEX (tangent and binormal 0), in the wide steps of the
// chosen decoder where the processor has one, the rest eight bytes at a
// time on little-endian machines; the largest normal and colour index come
// along.
void MeshObject::DecodeVertices(const std::uint8_t* v, std::int32_t count, PACKED_VERTEX* out,
                                std::uint8_t* maxNormal, std::uint8_t* maxColour) {
    static_assert(sizeof(PACKED_VERTEX) == 7, "PACKED_VERTEX is seven bytes");
    std::uint32_t normals = 0, colours = 0;
    std::int32_t i = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    auto* dst = reinterpret_cast<std::uint8_t*>(out);
#if defined(TARNEX_DECODE_X86)
    std::uint8_t n = 0, c = 0;
    switch (Decoder()) {
        case VertexDecoder::kAvx512:
            i = DecodeSixtyFours(v, count, dst, &n, &c);
            break;
        case VertexDecoder::kAvx2:
            i = DecodeThirtyTwos(v, count, dst, &n, &c);
            break;
        case VertexDecoder::kSsse3:
            i = DecodeSixteens(v, count, dst, &n, &c);
            break;
        default:
            break;
    }
    normals = n;
    colours = c;
#endif
    // All but the last vertex: an 8-byte read stays inside the block and an
    // 8-byte write reaches only into the next record, written after it.
    for (; i + 1 < count; ++i) {
        std::uint64_t in;
        std::memcpy(&in, v + std::size_t(i) * kDDDVertexSize, 8);
        const std::uint64_t packed = (in & 0xFFFFFFFFu) | ((in & 0xFF00000000u) << 16);
        std::memcpy(dst + std::size_t(i) * 7, &packed, 8);
        const std::uint32_t normal = std::uint32_t(in >> 24) & 0xFF;
        const std::uint32_t colour = std::uint32_t(in >> 32) & 0xFF;
        normals = normal > normals ? normal : normals;
        colours = colour > colours ? colour : colours;
    }
#endif
    for (; i < count; ++i) {
        const std::uint8_t* b = v + std::size_t(i) * kDDDVertexSize;
        out[i] = PACKED_VERTEX{b[0], b[1], b[2], b[3], 0, 0, b[4]};
        normals = b[3] > normals ? b[3] : normals;
        colours = b[4] > colours ? b[4] : colours;
    }
    *maxNormal = static_cast<std::uint8_t>(normals);
    *maxColour = static_cast<std::uint8_t>(colours);
}

bool MeshObject::VerticesValid(const PACKED_VERTEX* p, std::int32_t count,
                               const PACKED_VERTEX* first, std::uint8_t maxNormal,
                               std::uint8_t maxColour) const {
    if (count == 0) return true;
    if (maxNormal > kDDDMaxNormalIndex || maxColour >= m_colours.Count()) return false;
    if (!first) return true;
    std::uint32_t kinds[256];
    MarkerKinds(m_colours, kinds);
    std::uint32_t differ = 0;
    for (std::int32_t i = 0; i < count; ++i) differ |= kinds[p[i].colour] ^ kinds[first[i].colour];
    return differ == 0;
}

bool MeshObject::RefuseVertex(const PACKED_VERTEX* p, std::int32_t count,
                              const PACKED_VERTEX* first, std::int32_t fi, std::string* why) const {
    for (std::int32_t i = 0; i < count; ++i) {
        if (p[i].normal > kDDDMaxNormalIndex)
            return Refuse(why, "frame %lld vertex %lld: normal index %lld above %lld", fi, i,
                          p[i].normal, kDDDMaxNormalIndex);
        if (p[i].colour >= m_colours.Count())
            return Refuse(why, "frame %lld vertex %lld: colour index %lld, colour count %lld", fi,
                          i, p[i].colour, m_colours.Count());
        if (first && MarkerKind(m_colours[p[i].colour]) != MarkerKind(m_colours[first[i].colour]))
            return Refuse(why, "frame %lld vertex %lld: group marker differs from frame 0", fi, i);
    }
    return Refuse(why, "frame %lld: bad vertex", fi);
}

bool MeshObject::Read(DDDReader& r, bool unpack, std::string* why) {
    // Magic, version and counts.
    const std::size_t size = r.Left();
    DDDCounts n;
    if (!ReadHeader(r, size, &n, why)) return false;
    // The colour table and the texture coordinates (their size is checked).
    if (!m_frames.Reserve(n.frames) || !ReadTables(r, n.colours, n.pairs))
        return Refuse(why, "out of memory");
    // The frames.
    for (std::int32_t fi = 0; fi < n.frames; ++fi)
        if (!ReadFrame(r, fi, n.pairs, unpack, why)) return false;
    if (r.Left() != 0)
        return Refuse(why, "%lld bytes after the last frame", static_cast<long long>(r.Left()));
    // The file's normal indices are taken as valid.
    m_normalsDone = 1;
    return true;
}

bool MeshObject::LoadFromMemory(const std::uint8_t* data, std::size_t size, bool unpack,
                                std::string* why) {
    Clear(true);
    DDDReader r(data, size);
    if (Read(r, unpack, why)) return true;
    Clear(true);
    return false;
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
