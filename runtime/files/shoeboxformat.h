// shoeboxformat.h — the packed archive ("shoebox") file: constants and a
// bounds-checked directory reader.
//
// Layout (integers little-endian):
//   payloads     each entry's packed block (HkCompression), at its data offset
//   directory    entries: name length (1 byte, 0 ends the directory), name
//                (no terminator), data offset (4, signed), packed size (4, signed)
//   trailer      4 bytes, signed: where the directory starts; 0 or more counts
//                from the start of the file, negative from its end (and then
//                every data offset counts from the end too)
// The reader checks every offset and size against the archive's real length;
// the directory ends at the trailer at the latest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace __TARNEX__ {

constexpr int kShoeBoxTrailerSize = 4;
constexpr int kShoeBoxMaxName = 255;
constexpr int kShoeBoxEntryFixed = 1 + 4 + 4;  // name length, data offset, packed size

// Random access to the archive's bytes.
class ShoeBoxSource {
public:
    virtual ~ShoeBoxSource() = default;
    virtual std::int64_t Length() = 0;
    // Reads exactly count bytes at offset; false otherwise.
    virtual bool ReadAt(std::int64_t offset, void* buffer, std::size_t count) = 0;
};

// An archive held in memory.
class ShoeBoxMemorySource : public ShoeBoxSource {
public:
    ShoeBoxMemorySource(const void* data, std::size_t size)
        : m_data(static_cast<const unsigned char*>(data)),
          m_size(static_cast<std::int64_t>(size)) {}
    std::int64_t Length() override { return m_size; }
    bool ReadAt(std::int64_t offset, void* buffer, std::size_t count) override {
        if (offset < 0 || offset > m_size || static_cast<std::int64_t>(count) > m_size - offset)
            return false;
        if (count) std::memcpy(buffer, m_data + offset, count);
        return true;
    }

private:
    const unsigned char* m_data;
    std::int64_t m_size;
};

struct ShoeBoxEntry {
    std::string name;         // as stored (1 to 255 bytes, may hold any byte)
    std::int32_t dataOffset;  // as stored
    std::int32_t packedSize;  // as stored
    std::int64_t start;       // the payload's absolute position
    bool inside;              // the payload lies wholly inside the archive
};

enum class ShoeBoxStatus {
    Ok,            // the walk reached the end of the directory (or the visitor stopped it)
    TooShort,      // fewer bytes than the trailer
    BadDirectory,  // the directory offset points outside the archive
    Truncated,     // an entry runs past the directory's end
};

// Walks the directory in order, calling visit(entry) for every entry; stops
// early when visit returns true. Returns how the walk ended.
template <typename Visit>
ShoeBoxStatus WalkShoeBox(ShoeBoxSource& src, Visit&& visit);

// The last path component of an entry name with every byte that is not a
// printable character replaced by '_', cut (keeping its extension) so that
// the temporary name stays within maxLength bytes. Never holds '/' or '\\'.
std::string SanitisedEntryName(const std::string& name, std::size_t maxLength);

// The case-blind suffix rule: entry matches a request that ends with it.
bool EntryMatches(const std::string& entry, const char* requested);

// The first entry in directory order that the suffix rule matches to
// requested; false when none does before the walk ends.
bool FindShoeBoxEntry(ShoeBoxSource& src, const char* requested, ShoeBoxEntry* found);

// What a walk's status says of the archive, in a few words.
inline const char* ShoeBoxStatusText(ShoeBoxStatus s) {
    switch (s) {
        case ShoeBoxStatus::Ok:
            return "ok";
        case ShoeBoxStatus::TooShort:
            return "shorter than its trailer";
        case ShoeBoxStatus::BadDirectory:
            return "directory offset outside the file";
        case ShoeBoxStatus::Truncated:
            return "directory entry cut off";
    }
    return "?";
}

// ---------------------------------------------------------------- implementation

inline std::int32_t ShoeBoxI32(const unsigned char* p) {
    std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<std::int32_t>(v);
}

template <typename Visit>
ShoeBoxStatus WalkShoeBox(ShoeBoxSource& src, Visit&& visit) {
    const std::int64_t length = src.Length();
    if (length < kShoeBoxTrailerSize) return ShoeBoxStatus::TooShort;
    const std::int64_t dirEnd = length - kShoeBoxTrailerSize;
    unsigned char b4[4];
    if (!src.ReadAt(dirEnd, b4, 4)) return ShoeBoxStatus::TooShort;
    const std::int32_t dirOffset = ShoeBoxI32(b4);
    const bool fromEnd = dirOffset < 0;
    std::int64_t pos = fromEnd ? length + dirOffset : dirOffset;
    if (pos < 0 || pos > dirEnd) return ShoeBoxStatus::BadDirectory;
    unsigned char name[kShoeBoxMaxName];
    while (pos < dirEnd) {
        unsigned char n;
        if (!src.ReadAt(pos, &n, 1)) return ShoeBoxStatus::Truncated;
        if (n == 0) return ShoeBoxStatus::Ok;
        if (pos + kShoeBoxEntryFixed + n > dirEnd) return ShoeBoxStatus::Truncated;
        unsigned char fixed[8];
        if (!src.ReadAt(pos + 1, name, n) || !src.ReadAt(pos + 1 + n, fixed, 8))
            return ShoeBoxStatus::Truncated;
        pos += kShoeBoxEntryFixed + n;
        ShoeBoxEntry e;
        e.name.assign(reinterpret_cast<const char*>(name), n);
        e.dataOffset = ShoeBoxI32(fixed);
        e.packedSize = ShoeBoxI32(fixed + 4);
        e.start = fromEnd ? length + e.dataOffset : e.dataOffset;
        e.inside = e.packedSize >= 0 && e.start >= 0 && e.start + e.packedSize <= length;
        if (visit(static_cast<const ShoeBoxEntry&>(e))) return ShoeBoxStatus::Ok;
    }
    return ShoeBoxStatus::Ok;
}

inline bool FindShoeBoxEntry(ShoeBoxSource& src, const char* requested, ShoeBoxEntry* found) {
    bool matched = false;
    WalkShoeBox(src, [&](const ShoeBoxEntry& e) {
        if (!EntryMatches(e.name, requested)) return false;
        *found = e;
        return matched = true;
    });
    return matched;
}

}  // namespace __TARNEX__
