// makefont — renders the run-time's default bitmap font "smalfont.bmp": a
// 16 x 8 grid of equal cells for character codes 0 to 127, light glyphs on
// black, from a monospaced TrueType font through FreeType.
//
//   makefont [--font file.ttf] [--out smalfont.bmp] [--cell WxH]
//
// Codes 0 to 31 and 127 stay blank. Exit code 0 on success, 1 on failure.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kDefaultFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr int kColumns = 16, kRows = 8;

void Put32(std::vector<unsigned char>& b, std::size_t at, unsigned v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A 24-bit BMP, bottom row first, of a grey picture (row 0 at the top).
bool WriteGreyBMP(const char* path, const std::vector<unsigned char>& grey, int w, int h) {
    const std::size_t stride = (std::size_t(w) * 3 + 3) & ~std::size_t(3);
    std::vector<unsigned char> file(54 + stride * h, 0);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, static_cast<unsigned>(file.size()));
    Put32(file, 10, 54);
    Put32(file, 14, 40);
    Put32(file, 18, static_cast<unsigned>(w));
    Put32(file, 22, static_cast<unsigned>(h));
    file[26] = 1;   // planes
    file[28] = 24;  // bits per pixel
    Put32(file, 38, 10000);
    Put32(file, 42, 10000);
    for (int y = 0; y < h; ++y) {
        unsigned char* row = &file[54 + stride * (h - 1 - y)];
        for (int x = 0; x < w; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = grey[y * w + x];
    }
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return (std::fclose(f) == 0) && ok;
}

int Usage() {
    std::fprintf(stderr, "usage: makefont [--font file.ttf] [--out smalfont.bmp] [--cell WxH]\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string font = kDefaultFont, out = "smalfont.bmp";
    int cw = 12, ch = 16;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return Usage();
        if (a == "--font") {
            font = argv[++i];
        } else if (a == "--out") {
            out = argv[++i];
        } else if (a == "--cell") {
            if (std::sscanf(argv[++i], "%dx%d", &cw, &ch) != 2 || cw < 4 || ch < 4 || cw > 256 ||
                ch > 256)
                return Usage();
        } else {
            return Usage();
        }
    }

    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) != 0) {
        std::fprintf(stderr, "makefont: FreeType cannot start\n");
        return 1;
    }
    if (FT_New_Face(lib, font.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "makefont: cannot open the font %s\n", font.c_str());
        FT_Done_FreeType(lib);
        return 1;
    }
    // The largest pixel size whose ascent + descent fits the cell height and
    // whose advance fits the cell width.
    int size = ch;
    for (; size > 4; --size) {
        FT_Set_Pixel_Sizes(face, 0, size);
        const FT_Size_Metrics& m = face->size->metrics;
        const long height = (m.ascender - m.descender) >> 6;
        const long advance = m.max_advance >> 6;
        if (height <= ch && advance <= cw) break;
    }
    FT_Set_Pixel_Sizes(face, 0, size);
    const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    const int advance = static_cast<int>(face->size->metrics.max_advance >> 6);

    const int w = cw * kColumns, h = ch * kRows;
    std::vector<unsigned char> grey(std::size_t(w) * h, 0);
    for (int code = 33; code < 127; ++code) {
        if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) {
            std::fprintf(stderr, "makefont: no glyph for code %d\n", code);
            continue;
        }
        const FT_GlyphSlot g = face->glyph;
        const int cellX = (code % kColumns) * cw, cellY = (code / kColumns) * ch;
        const int ox = cellX + (cw - advance) / 2 + g->bitmap_left;
        const int oy = cellY + ascent - g->bitmap_top;
        for (unsigned r = 0; r < g->bitmap.rows; ++r)
            for (unsigned c = 0; c < g->bitmap.width; ++c) {
                const int x = ox + int(c), y = oy + int(r);
                // Each glyph stays inside its own cell.
                if (x < cellX || x >= cellX + cw || y < cellY || y >= cellY + ch) continue;
                const unsigned char v = g->bitmap.buffer[r * g->bitmap.pitch + c];
                if (v > grey[std::size_t(y) * w + x]) grey[std::size_t(y) * w + x] = v;
            }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    if (!WriteGreyBMP(out.c_str(), grey, w, h)) {
        std::fprintf(stderr, "makefont: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
