// Bitmap fonts: 16 x 8 cells of character codes 0 to 127 in a sprite slot.
#include <tarnex/frame.h>
#include <tarnex/gfx2d.h>

#include <cstdio>
#include <string>

#include "gfx2d/opengliridel.h"
#include "gfx2d/util2d.h"
#include "gl/gl.h"

namespace __TARNEX__ {

namespace {

constexpr int kFonts = 16;
constexpr int kFontColumns = 16, kFontRows = 8;

// Numbers outside the range go to the nearest font instead of being refused: -3 becomes 0 and 20
// becomes 15.
int ClampFont(double number) {
    const int n = ToInt(number);
    return n < 0 ? 0 : n >= kFonts ? kFonts - 1 : n;
}

}  // namespace

void OpenGLIridel::GetFontSize(int font, int* width, int* height) const {
    *width = *height = 0;
    if (font < 0 || font >= kFonts) return;
    GetSpriteSize(kFontSlotBase + font, width, height);
}

void OpenGLIridel::DrawTextA(int font, const char* text, std::int16_t x, std::int16_t y) {
    if (font < 0 || font >= kFonts || !text) return;
    const int slot = kFontSlotBase + font;
    // FreeSprite marks an empty slot with -1; the test also keeps zero out of the divisions below.
    if (m_texW[slot] < 1 || m_texH[slot] < 1) return;  // an empty font slot shows nothing
    SetTexture3D(slot, -1, 0);
    const int w = m_imgW[slot] >> 4, h = m_imgH[slot] >> 3;
    // The picture may fill only part of its power-of-two texture, so a cell's step is scaled by
    // that share. A picture 160 wide in a texture of 256 gives 0.625 / 16 = 0.0390625 per column.
    const float cs = (float(m_imgW[slot]) / float(m_texW[slot])) / kFontColumns;
    const float ct = (float(m_imgH[slot]) / float(m_texH[slot])) / kFontRows;
    if (!*text) return;
    float left = x;
    // The 2D projection runs from 0 at the top to -height at the bottom, hence the negated y.
    const float top = -float(y), bottom = -float(y + h);
    glBegin(GL_QUADS);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        // Codes from 128 wrap round: 200 becomes 72, which is column 8, row 4. The texture holds
        // the picture's bottom row first, so that row starts at (7 - 4) * ct.
        const int c = *p % 128, column = c % kFontColumns, row = c / kFontColumns;
        const float s0 = column * cs, t0 = (7 - row) * ct;
        glTexCoord2f(s0, t0);
        glVertex2f(left, bottom);
        glTexCoord2f(s0 + cs, t0);
        glVertex2f(left + w, bottom);
        glTexCoord2f(s0 + cs, t0 + ct);
        glVertex2f(left + w, top);
        glTexCoord2f(s0, t0 + ct);
        glVertex2f(left, top);
        left += w;
    }
    glEnd();
}

// ---------------------------------------------------------------- commands

void LOADFONT(CyStr file, double number) {
    // The font becomes current even when the file is not found. A missing file is passed over
    // quietly; one found but without readable BMP headers ends the program.
    __nCurFont = ClampFont(number);
    std::string path;
    if (!ResolveFile(file.c_str(), path)) return;
    if (!Iridel.LoadFont(__nCurFont, path.c_str())) {
        __Error(kErrorFile);
        __EndProgram();
    }
}

void SETFONT(double number) {
    __nCurFont = ClampFont(number);
}

void GETFONTSIZE(double& width, double& height) {
    int w, h;
    Iridel.GetFontSize(__nCurFont, &w, &h);
    // GetFontSize gives the whole picture's size; the integer division turns it into one cell's.
    width = w / kFontColumns;
    height = h / kFontRows;
}

void PRINT(CyStr text, double x, double y) {
    Iridel.DrawTextA(__nCurFont, text.c_str(), To16(x), To16(y));
}

void PRINT(double number, double x, double y) {
    // Ten significant digits, and no point left behind on whole numbers.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", number);
    PRINT(CyStr(buf), x, y);
}

}  // namespace __TARNEX__
