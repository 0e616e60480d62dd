// Packed blocks: round trips, the header, and damaged blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "files/hkcompression.h"

using namespace __TARNEX__;

namespace {

// The fixed seed makes mt19937 give the same bytes on each run, so a failing case can be repeated.
std::vector<unsigned char> Random(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<unsigned char> v(n);
    for (auto& b : v) b = static_cast<unsigned char>(rng());
    return v;
}

// Fills exactly n bytes by indexing the 55-character line with the size so far modulo 55, so the
// last copy may stop mid-line: Text(300) ends 25 characters into its sixth copy.
std::vector<unsigned char> Text(std::size_t n) {
    const std::string line = "the quick brown fox jumps over the lazy dog 0123456789\n";
    std::vector<unsigned char> v;
    while (v.size() < n) v.push_back(static_cast<unsigned char>(line[v.size() % line.size()]));
    return v;
}

// Returns a copy, so the block outlives the packer c that made it.
std::vector<unsigned char> Packed(const std::vector<unsigned char>& src) {
    HkCompression c;
    c.Pack(src.data(), static_cast<std::int32_t>(src.size()));
    return {c.Output(), c.Output() + c.OutputSize()};
}

}  // namespace

TEST(Compression, RoundTripsKeepEveryByte) {
    struct Case {
        const char* what;
        std::vector<unsigned char> data;
    } cases[] = {
        {"one byte", {42}},
        {"text", Text(10000)},
        {"incompressible", Random(100000, 1)},
        {"large and repetitive", std::vector<unsigned char>(6 * 1024 * 1024, 7)},
        {"large text", Text(3 * 1024 * 1024 + 17)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HkCompression packer;
        const std::int32_t n = packer.Pack(c.data.data(), static_cast<std::int32_t>(c.data.size()));
        ASSERT_EQ(n, packer.OutputSize());
        ASSERT_LE(n, kPackHeaderSize + LzoWorstCase(static_cast<std::int64_t>(c.data.size())));
        const std::uint8_t* out = packer.Output();
        // The header stores the unpacked size, lowest byte first: 10000 is 0x2710, so 0x10, 0x27,
        // 0, 0. The top byte is cast to unsigned before its shift, since shifting it as an int
        // could reach the sign bit.
        EXPECT_EQ(out[0] | (out[1] << 8) | (out[2] << 16) | (std::uint32_t(out[3]) << 24),
                  c.data.size());

        // A second object unpacks, so nothing kept in the packer can help. The size is asserted
        // first because the memcmp below reads that many bytes.
        HkCompression unpacker;
        ASSERT_EQ(unpacker.UnPack(out, n), static_cast<std::int32_t>(c.data.size()));
        EXPECT_TRUE(unpacker.UnPackedWhole());
        EXPECT_EQ(0, std::memcmp(unpacker.Output(), c.data.data(), c.data.size()));
    }
}

TEST(Compression, EmptySourceIsHeaderPlusEndMarker) {
    HkCompression packer;
    EXPECT_EQ(packer.Pack(nullptr, 0), kPackHeaderSize + 3);
    const std::uint8_t* p = packer.Output();
    EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0);
    HkCompression unpacker;
    EXPECT_EQ(unpacker.UnPack(p, packer.OutputSize()), 0);
    EXPECT_TRUE(unpacker.UnPackedWhole());  // zero bytes, and that is all of it
}

TEST(Compression, DamagedBlocksAreRefused) {
    const std::vector<unsigned char> good = Packed(Text(5000));
    // Replaces just the four size bytes and leaves the stream as packed: 5001 is 0x1389, written
    // as 0x89, 0x13, 0, 0.
    auto withSize = [&](std::uint32_t size) {
        std::vector<unsigned char> b = good;
        for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(size >> (8 * i));
        return b;
    };
    std::vector<unsigned char> flipped = good;
    // Starting at 4 leaves the stored size right, so the damage lies in the stream alone.
    for (std::size_t i = 4; i < flipped.size(); i += 7) flipped[i] ^= 0x5A;
    struct Case {
        const char* what;
        std::vector<unsigned char> block;
    } cases[] = {
        {"one byte short", {good.begin(), good.end() - 1}},
        {"header only", {good.begin(), good.begin() + 4}},
        {"shorter than the header", {good.begin(), good.begin() + 3}},
        {"stream longer than the stored size", withSize(4999)},
        {"stored size longer than the stream", withSize(5001)},
        {"stored size no stream this short can reach", withSize(0x7FFFFFFF)},
        {"stored size 4 GiB - 1", withSize(0xFFFFFFFF)},
        {"scrambled stream", flipped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HkCompression unpacker;
        unpacker.UnPack(c.block.data(), static_cast<std::int32_t>(c.block.size()));
        EXPECT_FALSE(unpacker.UnPackedWhole());
    }
    // UnPack also returns 0 for a validly packed empty source, so it takes UnPackedWhole to tell
    // that from a refused block.
    HkCompression unpacker;
    EXPECT_EQ(unpacker.UnPack(good.data(), static_cast<std::int32_t>(good.size() - 1)), 0);
}

TEST(Compression, ReuseReplacesThePreviousOutput) {
    const auto a = Text(20000), b = Random(300, 2);
    HkCompression c;
    c.Pack(a.data(), static_cast<std::int32_t>(a.size()));
    // Packed works in an object of its own, so c still holds the packed text when UnPack has to
    // replace it with the 300 bytes.
    const auto packedB = Packed(b);
    ASSERT_EQ(c.UnPack(packedB.data(), static_cast<std::int32_t>(packedB.size())), 300);
    EXPECT_EQ(0, std::memcmp(c.Output(), b.data(), b.size()));
    c.Clear();
    EXPECT_EQ(c.Output(), nullptr);
    EXPECT_EQ(c.OutputSize(), 0);
    EXPECT_EQ(c.Mode(), 1);
}
