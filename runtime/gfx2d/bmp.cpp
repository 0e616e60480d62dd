// The BMP reader: header checks and decoding of 8-, 24- and 32-bit pictures.
#include "gfx2d/bmp.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace __TARNEX__ {

namespace {

// Builds a little-endian value byte by byte, so it works at unaligned offsets and on a host of
// either byte order. Each byte is widened to unsigned before its shift, which keeps a top byte of
// 0x80 or more out of the sign bit of an int.
std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::int32_t S32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(U32(p));
}
std::uint16_t U16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

// Returns false in every case, so a failed check can report and leave in one statement. The values
// arrive as long long to match the %lld and %llx formats; a text longer than 159 characters is cut
// by snprintf.
bool Refuse(std::string* why, const char* format, long long a = 0, long long b = 0,
            long long c = 0) {
    if (why) {
        char buf[160];
        std::snprintf(buf, sizeof buf, format, a, b, c);
        *why = buf;
    }
    return false;
}

std::uint32_t Colour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16;
}

}  // namespace

bool ReadBMPHeader(const std::uint8_t* data, std::size_t size, std::size_t fileSize, BmpHeader& h,
                   std::string* why) {
    using namespace bmp;
    if (size > fileSize) size = fileSize;
    // The checks run in the order in which bytes become necessary: 14 for the signature and data
    // offset, then 54 for the size fields. No field is read before the length that covers it has
    // been tested.
    if (size < kFileHeaderSize)
        return Refuse(why, "file header: %lld bytes found, %lld expected", (long long)size,
                      (long long)kFileHeaderSize);
    if (data[0] != kSignature[0] || data[1] != kSignature[1])
        return Refuse(why, "signature: 0x%02llx 0x%02llx found, \"BM\" expected", data[0], data[1]);
    const std::size_t offset = U32(data + kOffDataOffset);
    if (offset < kHeadersSize)
        return Refuse(why, "data offset %lld lies inside the headers (%lld at least expected)",
                      (long long)offset, (long long)kHeadersSize);
    // An offset equal to the file size passes here; DecodeBMP then finds zero bytes of pixel data
    // and refuses.
    if (offset > fileSize)
        return Refuse(why, "data offset %lld lies past the end of the file (%lld bytes)",
                      (long long)offset, (long long)fileSize);
    if (size < kHeadersSize)
        return Refuse(why, "information header: %lld bytes found, %lld expected",
                      (long long)(size - kFileHeaderSize), (long long)kInfoHeaderSize);
    const std::uint8_t* info = data + kFileHeaderSize;
    const std::int32_t width = S32(info + kOffWidth);
    const std::int32_t height = S32(info + kOffHeight);
    // INT_MIN has no positive counterpart in 32 bits, so its absolute value could not be stored.
    if (width == 0 || width == INT_MIN)
        return Refuse(why, "width %lld found, a non-zero width expected", width);
    if (height == 0 || height == INT_MIN)
        return Refuse(why, "height %lld found, a non-zero height expected", height);
    const std::int64_t absWidth = width < 0 ? -std::int64_t(width) : width;
    const std::int64_t absHeight = height < 0 ? -std::int64_t(height) : height;
    if (absWidth > kMaxDimension || absHeight > kMaxDimension)
        return Refuse(why, "size %lld x %lld found, at most %lld per side expected", absWidth,
                      absHeight, kMaxDimension);
    // The header is filled only after the last check, so a refused file leaves the caller's h as
    // it was.
    h.width = static_cast<int>(absWidth);
    h.height = static_cast<int>(absHeight);
    h.negativeWidth = width < 0;
    h.topDown = height < 0;
    h.bitCount = U16(info + kOffBitCount);
    h.dataOffset = offset;
    h.fileSize = fileSize;
    return true;
}

bool DecodeBMP(const std::uint8_t* data, std::size_t size, BmpImage& image, std::string* why) {
    using namespace bmp;
    BmpHeader h;
    if (!ReadBMPHeader(data, size, size, h, why)) return false;
    // A negative width gives the picture a size but no rows to read.
    if (h.negativeWidth)
        return Refuse(why, "width %lld found, a positive width expected", -(long long)h.width);
    if (h.bitCount != 8 && h.bitCount != 24 && h.bitCount != 32)
        return Refuse(why, "bit count %lld found, 8, 24 or 32 expected", h.bitCount);
    const std::size_t bytesPerPixel = std::size_t(h.bitCount) / 8;
    // Rows are padded to a multiple of 4 bytes. A 24-bit row 5 pixels wide has 15 bytes: 15 + 3 =
    // 18, and clearing the low two bits gives 16.
    const std::uint64_t rowLength =
        (std::uint64_t(h.width) * bytesPerPixel + 3) & ~std::uint64_t(3);
    const std::uint64_t needed = rowLength * std::uint64_t(h.height);
    // The subtraction cannot wrap, because ReadBMPHeader refused offsets past the end. Testing
    // this before the pixel vector is allocated keeps a short file with a huge claimed size from
    // reserving memory for it.
    if (needed > size - h.dataOffset)
        return Refuse(why, "pixel data: %lld bytes expected at offset %lld, %lld found",
                      (long long)needed, (long long)h.dataOffset, (long long)(size - h.dataOffset));

    // The palette follows the information header, which later versions of the
    // format make longer than the 40 bytes read; a size that does not fit
    // before the pixel data is not believed.
    std::size_t paletteStart = kHeadersSize;
    // The data offset is at least 54, so the limit below is at least 40. With a header size of 124
    // and a data offset of 1162, the palette starts at 14 + 124 = 138 and has (1162 - 138) / 4 =
    // 256 entries.
    const std::size_t infoSize = U32(data + kFileHeaderSize + kOffInfoSize);
    if (infoSize > kInfoHeaderSize && infoSize <= h.dataOffset - kFileHeaderSize)
        paletteStart = kFileHeaderSize + infoSize;
    const std::uint8_t* palette = data + paletteStart;
    // The count comes from the gap before the pixel data, not from a header field. With the data
    // right after the headers it is 0, and an 8-bit picture is refused at its first pixel.
    std::size_t paletteEntries = (h.dataOffset - paletteStart) / kPaletteEntrySize;
    if (paletteEntries > kMaxPaletteEntries) paletteEntries = kMaxPaletteEntries;

    image.width = h.width;
    image.height = h.height;
    image.pixels.assign(std::size_t(h.width) * std::size_t(h.height), 0);
    const std::uint8_t* pixels = data + h.dataOffset;
    for (int row = 0; row < h.height; ++row) {
        // Rows are stored bottom row first, unless the height says top row first.
        const int y = h.topDown ? row : h.height - 1 - row;
        const std::uint8_t* src = pixels + std::size_t(row) * rowLength;
        std::uint32_t* dst = &image.pixels[std::size_t(y) * h.width];
        for (int x = 0; x < h.width; ++x) {
            if (bytesPerPixel == 1) {
                const std::size_t index = src[x];
                // The image already has its size and some pixels at this point, so a caller may
                // use it only after a true result.
                if (index >= paletteEntries)
                    return Refuse(why, "palette index %lld found, the palette has %lld entries",
                                  (long long)index, (long long)paletteEntries);
                const std::uint8_t* e = palette + index * kPaletteEntrySize;
                dst[x] = Colour(e[2], e[1], e[0]);
            } else {
                const std::uint8_t* p = src + std::size_t(x) * bytesPerPixel;
                // The file stores blue first, while Colour wants red first. The fourth byte of a
                // 32-bit pixel is ignored.
                dst[x] = Colour(p[2], p[1], p[0]);
            }
        }
    }
    return true;
}

bool ReadFilePrefix(const char* path, std::size_t limit, std::vector<std::uint8_t>& out,
                    std::size_t& fileSize) {
    out.clear();
    fileSize = 0;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    // Stays -1 when the seek fails, so a failed seek and a failed ftell take the same way out
    // below.
    long end = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) end = std::ftell(f);
    if (end < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return false;
    }
    fileSize = static_cast<std::size_t>(end);
    out.resize(fileSize < limit ? fileSize : limit);
    const std::size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f);
    std::fclose(f);
    out.resize(got);
    // A file that shrank under us counts as what could be read.
    if (got < fileSize && got < limit) fileSize = got;
    return true;
}

}  // namespace __TARNEX__
