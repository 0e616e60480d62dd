// shoeboxwriter.h — builds packed archives (the run-time only reads them).
// Shared by the archive tool, the tests and the benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/hkcompression.h"
#include "files/shoeboxformat.h"

namespace __TARNEX__ {

struct ShoeBoxInput {
    std::string name;                // 1 to 255 bytes
    std::vector<std::uint8_t> data;  // unpacked
};

inline void PutShoeBoxI32(std::vector<std::uint8_t>& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

// The archive of the given entries, in order: payloads, directory (ended by a
// zero name length), trailer. With fromEnd every offset counts back from the
// end of the file. False when a name is empty or too long, or the archive
// would not fit 32-bit offsets.
inline bool BuildShoeBox(const std::vector<ShoeBoxInput>& entries, bool fromEnd,
                         std::vector<std::uint8_t>* archive) {
    std::vector<std::uint8_t>& out = *archive;
    out.clear();
    struct Placed {
        std::int64_t offset, size;
    };
    std::vector<Placed> placed;
    HkCompression packer;
    for (const ShoeBoxInput& e : entries) {
        if (e.name.empty() || e.name.size() > static_cast<std::size_t>(kShoeBoxMaxName))
            return false;
        if (e.data.size() > kMaxUnpackedSize) return false;
        const std::int32_t n = packer.Pack(e.data.data(), static_cast<std::int32_t>(e.data.size()));
        if (n < kPackHeaderSize) return false;
        placed.push_back({static_cast<std::int64_t>(out.size()), n});
        out.insert(out.end(), packer.Output(), packer.Output() + n);
        if (out.size() > 0x7FFF0000u) return false;
    }
    const std::int64_t dirStart = static_cast<std::int64_t>(out.size());
    std::int64_t dirSize = 1;
    for (const ShoeBoxInput& e : entries)
        dirSize += kShoeBoxEntryFixed + static_cast<std::int64_t>(e.name.size());
    const std::int64_t total = dirStart + dirSize + kShoeBoxTrailerSize;
    if (total > 0x7FFFFFFF) return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out.push_back(static_cast<std::uint8_t>(entries[i].name.size()));
        out.insert(out.end(), entries[i].name.begin(), entries[i].name.end());
        PutShoeBoxI32(
            out, static_cast<std::int32_t>(fromEnd ? placed[i].offset - total : placed[i].offset));
        PutShoeBoxI32(out, static_cast<std::int32_t>(placed[i].size));
    }
    out.push_back(0);
    PutShoeBoxI32(out, static_cast<std::int32_t>(fromEnd ? dirStart - total : dirStart));
    return true;
}

}  // namespace __TARNEX__
