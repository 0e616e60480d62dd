// Pictures of a model's materials to 24-bit BMP files with power-of-two sides.
#include "textures.h"

#include <assimp/scene.h>
#include <stb_image.h>
#include <stb_image_resize.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace mesh2ddd {

namespace {

// Limits on what a picture may claim before anything is allocated for it.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
// The limit is on the product of the sides, so 8192 x 2048 passes as well. At 4 bytes a pixel a
// decoded picture takes at most 64 MiB.
constexpr long long kMaxPixels = 16ll << 20;  // 4096 x 4096

constexpr std::uint8_t kKey[3] = {255, 0, 128};  // the transparent colour (r, g, b)

// px holds exactly width * height * 4 bytes with no gaps between rows, so row y starts at y *
// width * 4. Resize, the padding and WriteBmp24 all index it that way.
struct Rgba {
    int width = 0, height = 0;
    std::vector<std::uint8_t> px;  // 4 bytes a pixel, top row first
};

// Returns false in every case, so a caller can record the reason and leave in one statement.
bool Fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

std::string Lower(std::string s) {
    // tolower is undefined for negative values other than EOF, and a plain char above 127 may be
    // negative, hence the detour through unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The file a material names: as given (below the model's folder unless it is
// absolute), else its last component in the model's folder, in any case of
// letters (models made on other systems name "..\\Tex\\Skin.TGA").
bool FindPicture(const std::string& modelDir, std::string name, std::string* found) {
    // Must come before the path is built: where '\\' is not a separator, filename() would
    // otherwise return the whole "..\\Tex\\Skin.TGA".
    std::replace(name.begin(), name.end(), '\\', '/');
    std::error_code ec;
    const fs::path given(name);
    const fs::path dir = modelDir.empty() ? fs::path(".") : fs::path(modelDir);
    for (const fs::path& p : {given.is_absolute() ? given : dir / given, dir / given.filename()}) {
        // The error_code form reports a missing or unreachable path as false rather than throwing,
        // so the search goes on to the next candidate.
        if (fs::is_regular_file(p, ec)) {
            *found = p.string();
            return true;
        }
    }
    const std::string want = Lower(given.filename().string());
    // Reached only when both exact spellings fail. The order of a directory listing is
    // unspecified, so among names that differ only in case either may be taken.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (Lower(it->path().filename().string()) == want && it->is_regular_file(ec)) {
            *found = it->path().string();
            return true;
        }
    }
    return false;
}

// Decodes a compressed picture (PNG, JPG, TGA, BMP, ...) held in memory.
bool Decode(const std::uint8_t* data, std::size_t size, Rgba* out, std::string* why) {
    // The second bound protects the cast to int below, since stb_image takes the length as an int.
    if (size > kMaxFileBytes || size > 0x7FFFFFFF)
        return Fail(why, "picture of " + std::to_string(size) + " bytes is too large");
    const int n = static_cast<int>(size);
    // The header is read first, so that the claimed size is checked before the full decode
    // allocates memory for it.
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, n, &w, &h, &channels))
        return Fail(why, std::string("unreadable picture (") + stbi_failure_reason() + ")");
    if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > kMaxPixels)
        return Fail(why, "picture claims " + std::to_string(w) + " x " + std::to_string(h) +
                             " pixels, at most " + std::to_string(kMaxPixels) + " are read");
    // Asking for 4 channels makes stb_image expand every picture to RGBA, with alpha 255 where the
    // source has none. The variable channels still receives the source's own count.
    stbi_uc* px = stbi_load_from_memory(data, n, &w, &h, &channels, 4);
    if (!px) return Fail(why, std::string("unreadable picture (") + stbi_failure_reason() + ")");
    out->width = w;
    out->height = h;
    // Copied into the vector so that the buffer from stb_image can be freed at once and Rgba owns
    // its pixels.
    out->px.assign(px, px + std::size_t(w) * h * 4);
    stbi_image_free(px);
    return true;
}

// Embedded pictures are tried before the disk. They come either compressed, and go through Decode,
// or as raw texels, which are copied directly.
bool ReadPicture(const aiScene& scene, const std::string& modelDir, const std::string& name,
                 const std::string& outPath, Rgba* out, std::string* why) {
    if (const aiTexture* t = scene.GetEmbeddedTexture(name.c_str())) {
        if (t->mHeight == 0)  // compressed: mWidth bytes in the format of achFormatHint
            return Decode(reinterpret_cast<const std::uint8_t*>(t->pcData), t->mWidth, out, why);
        if (static_cast<long long>(t->mWidth) * t->mHeight > kMaxPixels)
            return Fail(why, "embedded picture is too large");
        out->width = static_cast<int>(t->mWidth);
        out->height = static_cast<int>(t->mHeight);
        out->px.resize(std::size_t(out->width) * out->height * 4);
        for (std::size_t i = 0; i < std::size_t(out->width) * out->height; ++i) {
            // aiTexel stores its bytes as b, g, r, a, so the channels are copied by name rather
            // than as a block.
            const aiTexel& c = t->pcData[i];
            std::uint8_t* p = &out->px[i * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
        return true;
    }
    std::string path;
    if (!FindPicture(modelDir, name, &path)) return Fail(why, "not found");
    std::error_code same;
    // Compares the files themselves, not the spelling of their paths. If the output does not exist
    // yet, the call gives false and the conversion goes on.
    if (fs::equivalent(path, outPath, same))
        return Fail(why,
                    path + " would be written over itself (choose another name for the DDD file)");
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return Fail(why, path + ": cannot be read");
    // Checked before the buffer is allocated, since the whole file is read into memory.
    if (size > kMaxFileBytes) return Fail(why, path + ": file too large");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return Fail(why, path + ": cannot be read");
    if (!Decode(bytes.data(), bytes.size(), out, why)) return Fail(why, path + ": " + *why);
    return true;
}

Rgba Resize(const Rgba& in, int w, int h) {
    if (in.width == w && in.height == h) return in;
    Rgba out;
    out.width = w;
    out.height = h;
    out.px.resize(std::size_t(w) * h * 4);
    // The strides of 0 tell the library that rows are tightly packed, as Rgba requires. Alpha is
    // resampled along with the colours, so edges can get values between 0 and 255.
    stbir_resize_uint8(in.px.data(), in.width, in.height, 0, out.px.data(), w, h, 0, 4);
    return out;
}

bool WriteBmp24(const std::string& path, const Rgba& img) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and takes (15 + 3) & ~3
    // = 16.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(img.width) * 3 + 3) & ~3u;
    const std::uint32_t dataBytes = rowBytes * static_cast<std::uint32_t>(img.height);
    // The zero fill supplies the row padding and the header fields not set below, among them
    // compression 0, meaning plain pixels.
    std::vector<std::uint8_t> f(54 + dataBytes, 0);
    // Writes the low byte first, as BMP requires, whatever the byte order of the machine.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) f[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, static_cast<std::uint32_t>(f.size()));
    // Pixels start after the 14-byte file header and the 40-byte info header whose size goes in
    // next.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(img.width));
    put32(22, static_cast<std::uint32_t>(img.height));
    f[26] = 1;   // planes
    f[28] = 24;  // bits per pixel
    put32(34, dataBytes);
    for (int y = 0; y < img.height; ++y) {  // bottom row first
        const std::uint8_t* src = &img.px[std::size_t(img.height - 1 - y) * img.width * 4];
        std::uint8_t* dst = &f[54 + std::size_t(y) * rowBytes];
        for (int x = 0; x < img.width; ++x, src += 4, dst += 3) {
            // BMP stores blue, green, red, so the channels are swapped. Alpha is dropped; by now
            // transparency is carried by the key colour.
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    // Flushing before the test brings out write errors that would otherwise stay hidden in the
    // stream's buffer.
    return static_cast<bool>(out.flush());
}

}  // namespace

// Gives 8 for 5, 8 for 8, and 1 for anything below 2. The stop at 1 << 30 keeps the shift from
// overflowing an int.
int Pow2AtLeast(int n) {
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

// The switch comes at the geometric mean of the two powers. Between 64 and 128 the product is
// 8192, so 90 (8100) goes down to 64 and 91 (8281) goes up to 128. A power of two stays as it is.
int Pow2Nearest(int n) {
    const int up = Pow2AtLeast(n);
    const int down = up > 1 ? up / 2 : 1;
    // Nearest in ratio: n / down against up / n.
    return static_cast<long long>(n) * n >= static_cast<long long>(up) * down ? up : down;
}

bool ConvertTexture(const aiScene& scene, const std::string& modelDir, const std::string& name,
                    const std::string& outPath, const TextureOptions& options,
                    TextureResult* result, std::string* why) {
    Rgba img;
    if (!ReadPicture(scene, modelDir, name, outPath, &img, why)) return false;
    // The source's size, taken before any scaling; outWidth and outHeight get the size written to
    // the file.
    result->width = img.width;
    result->height = img.height;
    const int maxSide = options.maxSide;
    if (options.pad) {
        // Too large for the limit: scaled down to fit first, in proportion.
        const int big = std::max(img.width, img.height);
        if (big > maxSide)
            img = Resize(img, std::max(1, static_cast<int>(1ll * img.width * maxSide / big)),
                         std::max(1, static_cast<int>(1ll * img.height * maxSide / big)));
        // With maxSide 1024, a 3000 x 1000 picture is first scaled to 1024 x 341 and then padded
        // to 1024 x 512. Rounding up stays within maxSide when that is itself a power of two.
        const int w = Pow2AtLeast(img.width), h = Pow2AtLeast(img.height);
        Rgba padded;
        padded.width = w;
        padded.height = h;
        padded.px.assign(std::size_t(w) * h * 4, 0);  // alpha 0: the transparent colour
        for (int y = 0; y < img.height; ++y)
            std::copy_n(&img.px[std::size_t(y) * img.width * 4], std::size_t(img.width) * 4,
                        &padded.px[std::size_t(y) * w * 4]);
        // The picture sits in the top left corner, so these are the parts of each side it fills: 1
        // and 341 / 512 in the example above.
        result->uScale = static_cast<float>(img.width) / static_cast<float>(w);
        result->vScale = static_cast<float>(img.height) / static_cast<float>(h);
        img = std::move(padded);
    } else {
        // Each side is rounded by itself, so the proportions may change. The picture still fills
        // the whole area, and uScale and vScale are left untouched.
        img = Resize(img, std::min(Pow2Nearest(img.width), maxSide),
                     std::min(Pow2Nearest(img.height), maxSide));
    }
    // Has to follow the resizing, which would blend the key colour into its neighbours and could
    // itself produce that colour in an opaque pixel.
    for (std::size_t i = 0; i < img.px.size(); i += 4) {
        std::uint8_t* p = &img.px[i];
        if (p[3] < 128) {
            std::copy_n(kKey, 3, p);
        } else if (p[0] == kKey[0] && p[1] == kKey[1] && p[2] == kKey[2]) {
            // An opaque pixel that happens to have the key colour would turn transparent, so its
            // blue goes from 128 to 129.
            p[2] = kKey[2] + 1;
        }
    }
    result->outWidth = img.width;
    result->outHeight = img.height;
    if (!WriteBmp24(outPath, img)) return Fail(why, outPath + ": cannot be written");
    return true;
}

}  // namespace mesh2ddd
