/*
 * Makes input files for tests: BMP images and the animated files of DDDFile are built in memory by
 * appending bytes, then written out. Put emits an integer low byte first whatever the host's byte
 * order, while PutRaw copies memory as it lies. WriteScratch places a file in the directory from
 * ScratchDir, which a process and its children share through an environment variable.
 */
#include "support/fixtures.h"

#include <cstdlib>
#include <fstream>

#include "support/platform_compat.h"
#include "support/tempdir.h"

namespace tarnex_test {

namespace {

void Put(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutRaw(std::vector<std::uint8_t>& out, const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);  // the test machines are little-endian
}

}  // namespace

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// The first call settles the directory for the whole process. A value inherited from a parent is
// used as it is; otherwise a new directory is made and exported, so children started later find
// the same files.
std::string ScratchDir() {
    static std::string dir;
    if (dir.empty()) {
        if (const char* shared = std::getenv("TARNEX_TEST_SCRATCH")) {
            dir = shared;
        } else {
            dir = FreshDir();                               // removed when this process ends
            setenv("TARNEX_TEST_SCRATCH", dir.c_str(), 1);  // child processes share it
        }
    }
    return dir;
}

std::string WriteScratch(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // The name is joined without a separator, so the directory has to end with one.
    const std::string path = ScratchDir() + name;
    WriteFile(path, bytes);
    return path;
}

std::vector<std::uint8_t> BuildBmp(const BmpSpec& s) {
    const int bpp = s.bits / 8;
    // BMP rows fill whole 4-byte units: 3 pixels at 24 bits take 9 bytes, stored as 12.
    const std::size_t stride = (std::size_t(s.width) * bpp + 3) & ~std::size_t(3);
    const std::size_t paletteBytes = s.bits == 8 ? s.palette.size() * 4 : 0;
    const std::size_t offset = 14 + std::size_t(s.infoSize) + paletteBytes;
    std::vector<std::uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    Put(b, static_cast<std::uint32_t>(offset + stride * s.height), 4);
    Put(b, 0, 4);
    Put(b, static_cast<std::uint32_t>(offset), 4);
    Put(b, static_cast<std::uint32_t>(s.infoSize), 4);
    Put(b, static_cast<std::uint32_t>(s.width), 4);
    // A negative height marks rows stored from the top down.
    Put(b, static_cast<std::uint32_t>(s.topDown ? -s.height : s.height), 4);
    Put(b, 1, 2);
    Put(b, static_cast<std::uint32_t>(s.bits), 2);
    // With the 16 bytes of fields above, these 24 complete a 40-byte info header. A larger
    // infoSize is filled with zeros next, so that the palette and pixels start where offset says.
    for (int i = 0; i < 6; ++i) Put(b, 0, 4);
    while (b.size() < 14 + std::size_t(s.infoSize)) b.push_back(0);
    for (std::uint32_t c : s.palette) {
        if (s.bits != 8) break;
        // BMP stores blue first, so a colour holds blue in bits 16 to 23 and red in its low byte:
        // 0x0000FF is red. Pixels below follow the same order.
        Put(b, (c >> 16) & 0xFF, 1);
        Put(b, (c >> 8) & 0xFF, 1);
        Put(b, c & 0xFF, 1);
        Put(b, 0, 1);
    }
    for (int row = 0; row < s.height; ++row) {
        // The pixel callback counts y from the top in both layouts; a bottom-up image of height 3
        // asks for y = 2 first.
        const int y = s.topDown ? row : s.height - 1 - row;
        std::size_t start = b.size();
        for (int x = 0; x < s.width; ++x) {
            const std::uint32_t v = s.pixel(x, y);
            if (bpp == 1) {
                Put(b, v & 0xFF, 1);
            } else {
                Put(b, (v >> 16) & 0xFF, 1);
                Put(b, (v >> 8) & 0xFF, 1);
                Put(b, v & 0xFF, 1);
                if (bpp == 4) Put(b, 0xEE, 1);
            }
        }
        while (b.size() - start < stride) b.push_back(0);
    }
    return b;
}

std::vector<std::uint8_t> DDDFile::Bytes() const {
    std::vector<std::uint8_t> out;
    // A count of -1 stands for the real number of elements. Other values, negative ones included,
    // are written unchanged, so a test can make a header disagree with its content.
    std::int32_t f =
        frameCount >= 0 || frameCount < -1 ? frameCount : static_cast<std::int32_t>(frames.size());
    std::int32_t c = colourCount >= 0 || colourCount < -1
                         ? colourCount
                         : static_cast<std::int32_t>(colours.size());
    std::int32_t t =
        pairCount >= 0 || pairCount < -1 ? pairCount : static_cast<std::int32_t>(pairs.size() / 2);
    PutRaw(out, &magic, 4);
    PutRaw(out, &version, 8);
    PutRaw(out, &f, 4);
    PutRaw(out, &c, 4);
    PutRaw(out, &t, 4);
    for (std::uint32_t col : colours) PutRaw(out, &col, 4);
    for (float p : pairs) PutRaw(out, &p, 4);
    for (const Frame& fr : frames) {
        std::int32_t n = fr.count >= 0 || fr.count < -1
                             ? fr.count
                             : static_cast<std::int32_t>(fr.vertices.size());
        PutRaw(out, &n, 4);
        PutRaw(out, fr.offset, 12);
        PutRaw(out, fr.scale, 12);
        // A vertex takes 5 bytes in the file, copied straight from the start of the struct, so its
        // field order is the file's order.
        for (const Vertex& v : fr.vertices) PutRaw(out, &v, 5);
    }
    out.insert(out.end(), trailing.begin(), trailing.end());
    return out;
}

DDDFile SmallAnimatedFile() {
    DDDFile d;
    d.colours = {0xFFFFFFFEu, 0x000000FFu, 0x00FFFFFFu};
    d.pairs = {0, 0, 0.25f, 0.5f, 1, 0, 0.75f, 1, 1, 1};
    DDDFile::Frame a;
    a.offset[0] = 1;
    a.scale[0] = 0.5f;
    a.vertices = {{0, 0, 0, 0, 0},
                  {1, 2, 3, 5, 1},
                  {10, 0, 4, 104, 2},
                  {0, 10, 0, 161, 1},
                  {255, 255, 255, 7, 2}};
    // Copied once the first frame is complete, so both have five vertices and differ just in the
    // edits below. Without trailing bytes the file takes 24 + 12 + 40 + 2 * 53 = 182 bytes.
    DDDFile::Frame b = a;
    b.offset[2] = -2;
    b.scale[1] = 2;
    b.vertices[1].x = 40;
    b.vertices[3].colour = 2;
    d.frames = {a, b};
    return d;
}

}  // namespace tarnex_test
