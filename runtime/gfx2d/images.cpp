// Pictures and textures: BMP files into sprite-slot textures (colour key,
// power-of-two sizes, the mipmapped variant, normal maps), screen grabs, the
// tiled surfaces and the BMP writer.
#include <tarnex/frame.h>
#include <tarnex/gfx2d.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "core/report.h"
#include "files/hkfilesystem.h"
#include "gfx2d/bmp.h"
#include "gfx2d/opengliridel.h"
#include "gfx2d/util2d.h"
#include "gl/gl.h"
#include "gl/state.h"
#include "platform/platform.h"

namespace __TARNEX__ {

// Callers pass this key to MakeImageTexture, which compares only its low 24 bits with the decoded
// 0x00BBGGRR pixels; a match becomes a fully transparent texel.
constexpr auto kSpriteKey = static_cast<std::uint32_t>(kTransparentColour);
// With kSurfaceGrid at 64 tiles a side, a loaded surface covers at most 4096 x 4096 pixels;
// LoadSurface drops what lies beyond.
constexpr int kSurfaceTile = 64;   // tile side of loaded surfaces
constexpr int kGrabTileMax = 256;  // largest tile side of grabbed surfaces
constexpr int kGrabMinSide = 32;   // smallest texture side of a grabbed sprite
const char* const kNoTexture = "no texture could be made of it";

// The file on disk, else the data archive's entry unpacked into a temporary file.
bool ResolveFile(const char* name, std::string& path, const char* command) {
    // A null or empty name fails without a report, while a name that is not found is reported;
    // path is written only on success.
    if (!name || !*name) return false;
    const WyStr found = ResolveDataFile(name);
    if (!*found.c_str()) {
        ReportFile(command, name, kNotFoundInData);
        return false;
    }
    path = found.c_str();
    return true;
}

// The free functions ask this before deleting textures, so that slots and surfaces can still be
// cleared once the window or its context is gone.
bool HasGLContext() {
    return Iridel.m_context != nullptr && plat::HasWindow();
}

// ---------------------------------------------------------------- textures

void build_detail_normalmap(std::uint8_t* rgba, int width, int height) {
    // Besides having nothing to do, an empty size would make the wrap in h divide by zero.
    if (width < 1 || height < 1) return;
    // The normals are written over the heights in the same buffer, so the neighbours must be read
    // from an untouched copy.
    const std::vector<std::uint8_t> src(rgba, rgba + std::size_t(width) * height * 4);
    // The height is byte 2 of a texel. Coordinates wrap, so the map tiles without a seam under
    // GL_REPEAT; adding width first keeps x = -1 from giving a negative remainder, so it lands on
    // width - 1.
    auto h = [&](int x, int y) {
        x = (x + width) % width;
        y = (y + height) % height;
        return src[(std::size_t(y) * width + x) * 4 + 2] / 255.0f;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Slope by a 3 x 3 filter with weights 1, 2, 1: left column minus right, so nx is
            // positive where the height falls towards larger x. ny below is the row y + 1 minus
            // the row y - 1.
            const float nx = (h(x - 1, y - 1) + 2 * h(x - 1, y) + h(x - 1, y + 1)) -
                             (h(x + 1, y - 1) + 2 * h(x + 1, y) + h(x + 1, y + 1));
            const float ny = (h(x - 1, y + 1) + 2 * h(x, y + 1) + h(x + 1, y + 1)) -
                             (h(x - 1, y - 1) + 2 * h(x, y - 1) + h(x + 1, y - 1));
            // The normal's third component is 1 before scaling, so the root is at least 1 and the
            // division cannot fail. Flat ground has nx = ny = 0 and l = 1, and is stored as 127,
            // 127, 255. Byte 3 is not written, so the alpha of the picture survives.
            const float l = 1.0f / static_cast<float>(std::sqrt(nx * nx + ny * ny + 1.0f));
            std::uint8_t* t = rgba + (std::size_t(y) * width + x) * 4;
            t[0] = static_cast<std::uint8_t>((nx * l + 1) * 0.5f * 255);
            t[1] = static_cast<std::uint8_t>((ny * l + 1) * 0.5f * 255);
            t[2] = static_cast<std::uint8_t>((l + 1) * 0.5f * 255);
        }
}

namespace {

// Acts on the texture bound at the moment, so each caller binds first. A texture with level 0
// alone needs a filter without mipmaps, or GL treats it as incomplete.
void SetTextureParams(GLint minFilter) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
}

// The renderer's own mipmap filter: the next level in place from the previous
// one (w x h to nw x nh), weighting (2x, 2y), its right neighbour and the two
// texels two rows down.
void NextMipLevel(std::uint8_t* buf, int w, int nw, int nh) {
    // Reads use the old row length w and writes the new one nw. Working in place is sound because
    // a texel is written at or before the position it is read from, so no source that a later
    // texel needs is overwritten.
    auto old = [&](int x, int y, int k) { return int(buf[(std::size_t(y) * w + x) * 4 + k]); };
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x)
            for (int k = 0; k < 4; ++k) {
                const int s0 = old(2 * x, 2 * y, k);
                int v;
                // The weights are 4, 2, 2 and 1, hence the division by 9: a texel of 90 with three
                // black neighbours gives 40. The last column and the last row leave out the
                // neighbours on their far side, which keeps the reads inside the old level.
                if (x < nw - 1 && y < nh - 1)
                    v = (4 * s0 + 2 * old(2 * x + 1, 2 * y, k) + 2 * old(2 * x + 1, 2 * y + 2, k) +
                         old(2 * x, 2 * y + 2, k)) /
                        9;
                else if (x < nw - 1)
                    v = (2 * s0 + old(2 * x + 1, 2 * y, k)) / 3;
                else if (y < nh - 1)
                    v = (2 * s0 + old(2 * x, 2 * y + 2, k)) / 3;
                else
                    v = s0;
                buf[(std::size_t(y) * nw + x) * 4 + k] = static_cast<std::uint8_t>(v);
            }
}

struct MadeTexture {
    int texW = 0, texH = 0;    // power-of-two texture size
    int clipW = 0, clipH = 0;  // picture part inside it
};

// Makes the texture(s) of a source rectangle of a decoded picture.
bool MakeImageTexture(const BmpImage& img, int sx, int sy, int sw, int sh, std::uint32_t* tex,
                      std::uint32_t* mipTex, std::uint32_t key, bool useKey, bool normalMap,
                      MadeTexture* made) {
    // A width or height of 0 or less asks for the size of the whole picture, which is how
    // LoadSprite calls it.
    if (sw <= 0 || sh <= 0) {
        sw = img.width;
        sh = img.height;
    }
    const int maxTex = Iridel.MaxTextureSize();
    if (maxTex < 1) return false;
    // A rectangle larger than the texture limit is cut, not scaled: the columns at the right and
    // the rows at the bottom are lost.
    const int cw = sw < maxTex ? sw : maxTex;
    const int ch = sh < maxTex ? sh : maxTex;
    // A 100 x 60 picture gets a 128 x 64 texture; made then reports 128, 64 as the texture and
    // 100, 60 as the part in use.
    const int tw = Pow2AtLeast(cw), th = Pow2AtLeast(ch);
    // Zero is transparent black. The padding, pixels outside the picture and pixels of the key
    // colour are all simply left at it.
    std::vector<std::uint8_t> buf(std::size_t(tw) * th * 4, 0);
    // Decoded pixels have an empty top byte, so a key with bits there would never match.
    key &= 0xFFFFFF;
    for (int r = 0; r < ch; ++r) {
        // The sum is made in 64 bits so that a large source offset cannot overflow. Rows and
        // columns outside the picture are skipped, which lets surface tiles hang over its edge.
        const long long py = static_cast<long long>(sy) + r;
        if (py < 0 || py >= img.height) continue;
        // GL takes the first row as the bottom one, so the picture is stored upside down in the
        // lowest ch rows. With ch = 60 and th = 64 its top row goes to buffer row 59, and rows 60
        // to 63 stay transparent.
        std::uint8_t* row = &buf[std::size_t(ch - 1 - r) * tw * 4];
        for (int c = 0; c < cw; ++c) {
            const long long px = static_cast<long long>(sx) + c;
            if (px < 0 || px >= img.width) continue;
            const std::uint32_t colour = img.At(int(px), int(py));
            if (useKey && colour == key) continue;
            std::uint8_t* t = row + std::size_t(c) * 4;
            t[0] = colour & 0xFF;
            t[1] = (colour >> 8) & 0xFF;
            t[2] = (colour >> 16) & 0xFF;
            t[3] = 255;
        }
    }
    gl::UnpackPlain();
    GLuint name = 0;
    glGenTextures(1, &name);
    *tex = name;
    glBindTexture(GL_TEXTURE_2D, name);
    SetTextureParams(GL_LINEAR);
    // Done once the buffer is complete, since it reads neighbours on all sides, and before the
    // uploads, so that the plain and the mipmapped texture both get the normals.
    if (normalMap) build_detail_normalmap(buf.data(), tw, th);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, buf.data());
    // The plain texture has to be uploaded before this part, because NextMipLevel overwrites buf
    // level by level.
    if (mipTex) {
        glGenTextures(1, &name);
        *mipTex = name;
        glBindTexture(GL_TEXTURE_2D, name);
        SetTextureParams(GL_LINEAR_MIPMAP_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, buf.data());
        int w = tw, h = th;
        // Each side halves until it is 1, and the chain must reach 1 x 1 for the mipmap filter to
        // work. 128 x 64 gives levels 1 to 7: 64 x 32, 32 x 16, 16 x 8, 8 x 4, 4 x 2, 2 x 1, 1 x
        // 1.
        for (int level = 1; w > 1 || h > 1; ++level) {
            const int nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
            NextMipLevel(buf.data(), w, nw, nh);
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         buf.data());
            w = nw;
            h = nh;
        }
    }
    Iridel.ForgetTextureState();
    if (made) *made = {tw, th, cw, ch};
    return true;
}

// The whole file, and its headers when they are a readable BMP's; false when
// the file cannot be read or its headers are not.
bool ReadBMPFile(const char* file, std::vector<std::uint8_t>& data, BmpHeader& header,
                 std::string* why) {
    std::size_t size = 0;
    if (!ReadFilePrefix(file, std::numeric_limits<std::size_t>::max(), data, size)) {
        if (why) *why = "cannot be read";
        return false;
    }
    return ReadBMPHeader(data.data(), data.size(), size, header, why);
}

bool ReadWholeBMP(const char* file, BmpImage& img) {
    std::vector<std::uint8_t> data;
    std::size_t size = 0;
    if (!ReadFilePrefix(file, std::numeric_limits<std::size_t>::max(), data, size)) return false;
    return DecodeBMP(data.data(), data.size(), img);
}

}  // namespace

int OpenGLIridel::MaxTextureSize() const {
    if (!m_context) return 0;
    GLint n = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &n);
    return n;
}

void OpenGLIridel::GetBMPSize(const char* file, int* width, int* height) {
    *width = *height = 0;
    std::vector<std::uint8_t> head;
    std::size_t size = 0;
    BmpHeader h;
    // Only the 54 header bytes are read; the real file size goes along so that the data offset can
    // still be checked against it. On any failure both results stay 0.
    if (!ReadFilePrefix(file, bmp::kHeadersSize, head, size)) return;
    if (!ReadBMPHeader(head.data(), head.size(), size, h)) return;
    *width = h.width;
    *height = h.height;
}

bool OpenGLIridel::MakeBMPTexture(const char* file, int srcX, int srcY, int srcW, int srcH,
                                  std::uint32_t* texture, std::uint32_t* mipTexture,
                                  std::uint32_t key, bool useKey, bool normalMap) {
    // The file is decoded anew at each call and no sprite slot is touched: the texture names go
    // only to the caller's pointers, and mipTexture may be null.
    BmpImage img;
    if (!ReadWholeBMP(file, img)) return false;
    return MakeImageTexture(img, srcX, srcY, srcW, srcH, texture, mipTexture, key, useKey,
                            normalMap, nullptr);
}

bool OpenGLIridel::LoadSprite(int slot, const char* file, std::uint32_t key, bool normalMap,
                              std::string* why) {
    if (!ValidSlot(slot)) return false;
    // The slot is emptied before the file is opened, so an unreadable file leaves it without a
    // texture.
    FreeSprite(slot);
    // The file is read once: its headers give the size, its data the texture.
    std::vector<std::uint8_t> data;
    BmpHeader header;
    if (!ReadBMPFile(file, data, header, why)) return false;
    BmpImage img;
    MadeTexture made;
    bool decoded = DecodeBMP(data.data(), data.size(), img, why);
    // Name 0 of the slot is the plain texture and name 1 the mipmapped one.
    if (!decoded || !MakeImageTexture(img, 0, 0, 0, 0, &m_texNames[slot][0], &m_texNames[slot][1],
                                      key, true, normalMap, &made)) {
        // DecodeBMP has already given its own reason, so only a failure after it needs this text.
        if (decoded && why) *why = kNoTexture;
        // A picture that cannot be decoded leaves the slot free; its size
        // from the headers is still recorded.
        m_imgW[slot] = static_cast<std::int16_t>(header.width);
        m_imgH[slot] = static_cast<std::int16_t>(header.height);
        // True here does not mean that a texture exists: the caller has to look at *why. The
        // texture size stays at the -1 that FreeSprite set.
        return true;
    }
    m_texW[slot] = static_cast<std::int16_t>(made.texW);
    m_texH[slot] = static_cast<std::int16_t>(made.texH);
    m_imgW[slot] = static_cast<std::int16_t>(made.clipW);
    m_imgH[slot] = static_cast<std::int16_t>(made.clipH);
    return true;
}

bool OpenGLIridel::LoadFont(int font, const char* file, std::string* why) {
    // Fonts are sprites in the slots from 4080 on, so font 3 is slot 4083. Their key is black, not
    // kSpriteKey.
    return LoadSprite(kFontSlotBase + font, file, 0x000000, false, why);
}

void OpenGLIridel::FreeSprite(int slot) {
    if (!ValidSlot(slot)) return;
    if (HasGLContext()) {
        // GL ignores the name 0, so an empty slot or one without a mipmapped texture needs no
        // test.
        glDeleteTextures(2, m_texNames[slot]);
        ForgetTextureState();
    }
    m_texNames[slot][0] = m_texNames[slot][1] = 0;
    m_texW[slot] = m_texH[slot] = -1;
    // The slot owns its mask; clearing the pointer keeps a second call from deleting it twice.
    delete[] m_alphaMask[slot];
    m_alphaMask[slot] = nullptr;
}

void OpenGLIridel::GetSpriteSize(int slot, int* width, int* height) const {
    *width = *height = 0;
    if (!ValidSlot(slot)) return;
    *width = m_imgW[slot];
    *height = m_imgH[slot];
}

bool OpenGLIridel::GrabSprite(int slot, std::int16_t x, std::int16_t y, std::int16_t w,
                              std::int16_t h) {
    if (!ValidSlot(slot)) return false;
    const int maxTex = MaxTextureSize();
    if (maxTex < 1) return false;
    // The texture side for a grab: a power of two, at least 32, and never above the context's
    // limit. 100 gives 128, while 20 and 0 both give 32.
    auto side = [&](int n) {
        int p = n < 2 ? 1 : Pow2AtLeast(n);
        if (p < kGrabMinSide) p = kGrabMinSide;
        return p < maxTex ? p : maxTex;
    };
    const int tw = side(w), th = side(h);
    // The copied area fits the texture; a negative size copies nothing.
    const int cw = w < 0 ? 0 : (w < tw ? w : tw);
    const int ch = h < 0 ? 0 : (h < th ? h : th);
    // The slot is freed only after the checks, so a grab refused for lack of a context leaves it
    // as it was.
    FreeSprite(slot);
    GLuint name = 0;
    glGenTextures(1, &name);
    m_texNames[slot][0] = name;
    glBindTexture(GL_TEXTURE_2D, name);
    SetTextureParams(GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // y counts from the top of the window but GL counts from the bottom, so the lower edge of the
    // area is passed: height 600, y = 10 and ch = 50 give 540. The copy is bottom row first, like
    // the loaded pictures.
    if (cw > 0 && ch > 0) glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, m_height - y - ch, cw, ch);
    ForgetTextureState();
    m_texW[slot] = static_cast<std::int16_t>(tw);
    m_texH[slot] = static_cast<std::int16_t>(th);
    m_imgW[slot] = static_cast<std::int16_t>(cw);
    m_imgH[slot] = static_cast<std::int16_t>(ch);
    return true;
}

bool OpenGLIridel::LoadSurface(int n, const char* file, int, std::string* why) {
    if (!ValidSurface(n)) return false;
    std::vector<std::uint8_t> data;
    BmpHeader header;
    if (!ReadBMPFile(file, data, header, why)) return false;
    // The old surface survives a file whose headers cannot be read, but is gone once decoding
    // starts.
    FreeSurface(n);
    // The file is decoded once and cut into tiles from memory.
    BmpImage img;
    if (!DecodeBMP(data.data(), data.size(), img, why)) return false;
    const int w = header.width, h = header.height;
    SURFACE& s = m_surfaces[n];
    int rows = 0, cols = 0;
    // Tiles run until the picture or the grid ends. 640 x 480 gives 10 columns and 8 rows; the
    // last row holds 32 picture rows, and the rest of each tile there is transparent.
    for (int y0 = 0; y0 < h && rows < kSurfaceGrid; y0 += kSurfaceTile, ++rows) {
        cols = 0;
        for (int x0 = 0; x0 < w && cols < kSurfaceGrid; x0 += kSurfaceTile, ++cols) {
            if (!MakeImageTexture(img, x0, y0, kSurfaceTile, kSurfaceTile, &s.tex[cols][rows],
                                  nullptr, kSpriteKey, true, false, nullptr)) {
                s.cols = static_cast<std::int8_t>(cols);
                s.rows = static_cast<std::int8_t>(rows + 1);
                if (why) *why = kNoTexture;
                return false;
            }
            s.tileW[cols][rows] = kSurfaceTile;
            s.tileH[cols][rows] = kSurfaceTile;
        }
    }
    s.cols = static_cast<std::int8_t>(cols);
    s.rows = static_cast<std::int8_t>(rows);
    return true;
}

void OpenGLIridel::GrabSurface(int n) {
    if (!ValidSurface(n)) return;
    int tile = MaxTextureSize();
    if (tile > kGrabTileMax) tile = kGrabTileMax;
    if (tile < 1) return;
    gl::UnpackPlain();
    FreeSurface(n);
    SURFACE& s = m_surfaces[n];
    int rows = 0, cols = 0;
    for (int top = 0; top < m_height && rows < kSurfaceGrid; ++rows) {
        // The strip height is halved until it fits what is left, so no strip reaches below the
        // window. 600 rows with a tile of 256 give strips of 256, 256, 64, 16 and 8. As top is
        // less than m_height, 1 fits at the latest.
        int bh = tile;
        while (top + bh > m_height) bh >>= 1;
        cols = 0;
        // Columns keep the full tile width, so the last may reach past the right edge: a width of
        // 800 gives 4 columns of 256.
        for (int x = 0; x < m_width && cols < kSurfaceGrid; x += tile, ++cols) {
            GLuint name = 0;
            glGenTextures(1, &name);
            s.tex[cols][rows] = name;
            glBindTexture(GL_TEXTURE_2D, name);
            SetTextureParams(GL_LINEAR);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tile, bh, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
            // The lower edge again counts from the bottom: in a window 600 high the first strip of
            // 256 is copied from y = 344.
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, m_height - top - bh, tile, bh);
            s.tileW[cols][rows] = static_cast<std::int16_t>(tile);
            s.tileH[cols][rows] = static_cast<std::int16_t>(bh);
        }
        top += bh;
    }
    ForgetTextureState();
    s.cols = static_cast<std::int8_t>(cols);
    s.rows = static_cast<std::int8_t>(rows);
}

void OpenGLIridel::FreeSurface(int n) {
    if (!ValidSurface(n)) return;
    SURFACE& s = m_surfaces[n];
    if (HasGLContext())
        for (int c = 0; c < s.cols; ++c)
            for (int r = 0; r < s.rows; ++r)
                if (s.tex[c][r]) glDeleteTextures(1, &s.tex[c][r]);
    ForgetTextureState();
    // Comes after the deletion, which needs the counts and names. A cols of 0 marks the surface as
    // empty, and SHOWSCREEN tests that before pasting the background.
    std::memset(&s, 0, sizeof s);
}

bool OpenGLIridel::SaveBMPFile(const char* file) {
    // Exactly the window: rows are padded to 4 bytes as BMP rows are.
    const int w = m_width, h = m_height;
    if (w < 1 || h < 1 || !file || !*file) return false;
    std::FILE* f = std::fopen(file, "wb");
    if (!f) return false;
    // Rounds the row up to a multiple of 4: 5 pixels are 15 bytes and take 16.
    const std::size_t stride = (std::size_t(w) * 3 + 3) & ~std::size_t(3);
    const std::size_t dataSize = stride * std::size_t(h);
    std::uint8_t head[bmp::kHeadersSize] = {};
    // BMP numbers are stored low byte first; writing them byte by byte gives that on any host.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) head[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    auto put16 = [&](std::size_t at, std::uint16_t v) {
        head[at] = static_cast<std::uint8_t>(v);
        head[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    head[0] = 'B';
    head[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bmp::kHeadersSize + dataSize));
    put32(bmp::kOffDataOffset, bmp::kHeadersSize);
    const std::size_t info = bmp::kFileHeaderSize;
    put32(info + 0, bmp::kInfoHeaderSize);
    put32(info + bmp::kOffWidth, static_cast<std::uint32_t>(w));
    // A positive height means bottom row first, the order in which glReadPixels delivers, so the
    // rows need no flipping.
    put32(info + bmp::kOffHeight, static_cast<std::uint32_t>(h));
    // The number of colour planes, which the format requires to be 1.
    put16(info + 12, 1);
    put16(info + bmp::kOffBitCount, 24);
    put32(info + 24, bmp::kPixelsPerMetre);
    put32(info + 28, bmp::kPixelsPerMetre);

    std::vector<std::uint8_t> pixels(dataSize, 0);
    // The packing has to match stride; with another row alignment the rows would shift against
    // each other.
    gl::PackPlain(4);
    // Reads the frame still being drawn. FlipScreens clears the back buffer after the swap, so a
    // save belongs before it.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = &pixels[std::size_t(y) * stride];
        // GL gives red first and BMP stores blue first. Only the w pixels are swapped; the padding
        // stays 0.
        for (int x = 0; x < w; ++x, p += 3) std::swap(p[0], p[2]);
    }
    bool ok = std::fwrite(head, 1, sizeof head, f) == sizeof head &&
              std::fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size();
    // fclose stands first so that the file is closed even after a failed write; it can also report
    // an error of data that was still buffered.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

// ---------------------------------------------------------------- commands

namespace {
// LOADSPRITE and LOADBUMPTEXTURE: a missing file leaves the slot as it was.
void LoadSlot(const char* command, CyStr file, double slot, bool normalMap) {
    const int n = ToInt(slot);
    std::string path, why;
    if (!ValidSlot(n) || !ResolveFile(file.c_str(), path, command)) return;
    Iridel.LoadSprite(n, path.c_str(), kSpriteKey, normalMap, &why);
    // Tests the reason and not the result, because LoadSprite also returns true for a picture it
    // could not decode.
    if (!why.empty()) ReportFile(command, file.c_str(), why);
}
}  // namespace

void LOADSPRITE(CyStr file, double slot) {
    LoadSlot("LOADSPRITE", file, slot, false);
}

void LOADBUMPTEXTURE(CyStr file, double slot) {
    LoadSlot("LOADBUMPTEXTURE", file, slot, true);
}

void FatalPicture(const char* command, const char* file, const std::string& why) {
    FatalError(kErrorFile, std::string(command) + " \"" + file + "\": " + why);
}

void LOADBMP(CyStr file) {
    std::string path, why;
    // A missing file is reported and the old background stays; a file that is found but cannot be
    // used goes to FatalPicture, unlike a sprite, which is only reported.
    if (!ResolveFile(file.c_str(), path, "LOADBMP")) return;
    if (!Iridel.LoadSurface(0, path.c_str(), 0, &why)) FatalPicture("LOADBMP", file.c_str(), why);
    // Draws the new background into the current frame at once; SHOWSCREEN pastes it again for each
    // later one.
    Iridel.PasteSurface(0);
}

void GRABSPRITE(double slot, double x, double y, double width, double height) {
    const int n = ToInt(slot);
    if (!ValidSlot(n)) return;
    Iridel.GrabSprite(n, To16(x), To16(y), To16(width), To16(height));
}

void SAVEBMP(CyStr file) {
    // The name is used as given, without ResolveFile, since the file is written and need not exist
    // yet.
    Iridel.SaveBMPFile(file.c_str());
}

void USEASBMP() {
    // Surface 0 is the background, so what is on the frame now is repainted by each following
    // SHOWSCREEN.
    Iridel.GrabSurface(0);
}

void BLACKSCREEN() {
    // Clears the colour only and keeps the depth. Freeing surface 0 as well stops SHOWSCREEN from
    // pasting the old background over the cleared screen.
    Iridel.ClearBackBuffer(false);
    Iridel.FreeSurface(0);
}

}  // namespace __TARNEX__
