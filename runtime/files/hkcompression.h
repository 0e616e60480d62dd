// hkcompression.h — packed blocks: a 4-byte original size (unsigned,
// little-endian) followed by the LZO1X-1 stream of the data.
//
//   Pack (src, len)      packs into output; returns the block size
//   UnPack (blk, len)    unpacks into output; returns the unpacked size, 0 on failure
//   UnPackedWhole ()     the last UnPack gave back exactly the size its header stores
//   Clear ()             frees the output
// Packing shares one work area and is not re-entrant.
#pragma once

#include <cstdint>

namespace __TARNEX__ {

// Block layout and limits of the packed payloads.
constexpr std::int32_t kPackHeaderSize = 4;
// The largest original size UnPack accepts: a header naming more is damage,
// not data, and is refused before anything is allocated.
constexpr std::uint32_t kMaxUnpackedSize = 512u * 1024u * 1024u;
// LZO1X spends at least one byte per this many output bytes, so a block of n
// data bytes cannot honestly stand for more than n * this + kLzoExpansionSlack.
constexpr std::uint32_t kLzoMaxRatio = 256;
constexpr std::uint32_t kLzoExpansionSlack = 1024;

// LZO's documented worst case for compressing len bytes.
constexpr std::int64_t LzoWorstCase(std::int64_t len) {
    return len + len / 16 + 64 + 3;
}

class HkCompression {
public:
    HkCompression();
    ~HkCompression();
    HkCompression(const HkCompression&) = delete;
    HkCompression& operator=(const HkCompression&) = delete;

    void Clear();
    std::int32_t Pack(const void* source, std::int32_t length);
    std::int32_t UnPack(const void* block, std::int32_t length);
    bool UnPackedWhole() const { return m_whole; }

    const std::uint8_t* Output() const { return m_output; }
    std::int32_t OutputSize() const { return m_outputSize; }
    std::int32_t Mode() const { return m_mode; }

private:
    std::uint8_t* m_output;
    std::int32_t m_outputSize;
    std::int32_t m_mode;
    bool m_whole = false;
};

}  // namespace __TARNEX__
