// HkCompression on liblzo2: LZO1X-1 to pack, the safe LZO1X decompressor to unpack.
#include "files/hkcompression.h"

#include <lzo/lzo1x.h>

#include <cassert>
#include <cstdlib>
#include <cstring>

namespace __TARNEX__ {

namespace {

// The LZO1X-1 compressor's dictionary, shared by every Pack.
alignas(lzo_align_t) unsigned char g_wrkmem[LZO1X_1_MEM_COMPRESS];

bool LzoReady() {
    // The static local runs lzo_init once, on the first call, and keeps the answer; after a
    // failure every Pack and UnPack returns 0.
    static const bool ready = lzo_init() == LZO_E_OK;
    return ready;
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t GetU32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

// m_output has to be null before the body runs, because Clear passes it to free.
HkCompression::HkCompression() : m_output(nullptr), m_outputSize(0), m_mode(0) {
    Clear();
    m_mode = 1;
}

HkCompression::~HkCompression() {
    Clear();
}

void HkCompression::Clear() {
    std::free(m_output);
    m_output = nullptr;
    m_outputSize = 0;
    m_whole = false;
}

std::int32_t HkCompression::Pack(const void* source, std::int32_t length) {
    Clear();
    // A null source is accepted for length 0 only; the static byte below then stands in as the
    // input address.
    if (length < 0 || (length > 0 && !source) || !LzoReady()) return 0;
    // Computed in 64 bits so that a length near the 32-bit limit cannot wrap. For 1600 bytes it is
    // 4 + 1600 + 100 + 64 + 3 = 1771.
    const std::int64_t capacity = kPackHeaderSize + LzoWorstCase(length);
    if (capacity > INT32_MAX) return 0;
    m_output = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(capacity)));
    if (!m_output) return 0;
    // Lowest byte first: a length of 300 is stored as 2C 01 00 00.
    PutU32(m_output, static_cast<std::uint32_t>(length));
    static const unsigned char empty = 0;
    lzo_uint packed = 0;
    int rc = lzo1x_1_compress(length ? static_cast<const unsigned char*>(source) : &empty,
                              static_cast<lzo_uint>(length), m_output + kPackHeaderSize, &packed,
                              g_wrkmem);
    assert(rc == LZO_E_OK);  // LZO1X-1 cannot fail with a worst-case buffer
    (void)rc;
    m_outputSize = static_cast<std::int32_t>(packed) + kPackHeaderSize;
    return m_outputSize;
}

std::int32_t HkCompression::UnPack(const void* block, std::int32_t length) {
    Clear();
    if (!block || length < kPackHeaderSize || !LzoReady()) return 0;
    const auto* in = static_cast<const std::uint8_t*>(block);
    const std::uint32_t original = GetU32(in);
    const std::uint32_t data = static_cast<std::uint32_t>(length - kPackHeaderSize);
    // Refuse sizes no LZO stream of this length can produce, before allocating.
    if (original > kMaxUnpackedSize ||
        original > static_cast<std::uint64_t>(data) * kLzoMaxRatio + kLzoExpansionSlack)
        return 0;
    // malloc(0) may return null, which would look like a lack of memory, so an empty original
    // still gets one byte.
    m_output = static_cast<std::uint8_t*>(std::malloc(original ? original : 1));
    if (!m_output) return 0;
    // Goes in as the room available and comes back as the bytes written, so the stream cannot
    // write past what the header promised.
    lzo_uint outLen = original;
    int rc = lzo1x_decompress_safe(in + kPackHeaderSize, data, m_output, &outLen, nullptr);
    // Set even when unpacking fails, so Output may hold partial data. A return of 0 can also mean
    // an empty original; UnPackedWhole tells the two apart.
    m_outputSize = static_cast<std::int32_t>(outLen);
    if (rc != LZO_E_OK) return 0;
    m_whole = outLen == original;
    return m_outputSize;
}

}  // namespace __TARNEX__
