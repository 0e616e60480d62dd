// Drawing: texture binding, alpha modes, sprites, billboards, pixels, lines,
// rectangles, polygons, sprite collision, surfaces, the cross-fade, particles.
#include <tarnex/frame.h>
#include <tarnex/gfx2d.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "gfx2d/opengliridel.h"
#include "gfx2d/util2d.h"
#include "gl/gl.h"
#include "gl/glext.h"
#include "gl/state.h"

namespace __TARNEX__ {

namespace {

// One vertex of the polygon list: position (x, -y), texture coordinates,
// colour.
struct PolyVertex {
    // Interleaved layout that EndPoly hands to OpenGL as it stands. PolyPoint has already negated
    // y, flipped t and scaled r, g, b by the alpha mode, so drawing needs no further conversion.
    float x, y, s, t, r, g, b, a;
};
// glVertexPointer, glTexCoordPointer and glColorPointer read 2, 2 and 4 consecutive floats from x,
// s and r, so padding between the fields would shift the data.
static_assert(sizeof(PolyVertex) == 8 * sizeof(float), "8 floats per point");

// Counts stored vertices, not the caller's points. A fan of n points (n at least 3) stores 3n - 4
// vertices, so 172 points fill the first 512 exactly.
constexpr std::size_t kPolyFirstCapacity = 512;
constexpr std::size_t kPolyGrowth = 128;

// The saved texture state around drawing that must not disturb 3D texturing.
struct TextureState {
    // Slot numbers and the variant index as last given to BindTextures, not GL texture names; a
    // negative slot means no texture.
    int slot, second, variant;
};
TextureState SaveTextures() {
    return {Iridel.m_curTexture, Iridel.m_curTexture2, Iridel.m_curVariant};
}
// Goes through SetTexture3D, so a variant 0 slot that DrawSprite had switched to nearest sampling
// filters linearly again once restored.
void RestoreTextures(const TextureState& s) {
    Iridel.SetTexture3D(s.slot, s.second, s.variant);
}

// A slot that holds a texture to draw with.
bool Drawable(int slot) {
    // The range test comes first because it guards the array reads. The size tests keep TexS and
    // TexT from dividing by zero, so call this before either of them.
    return ValidSlot(slot) && Iridel.m_texW[slot] > 0 && Iridel.m_texH[slot] > 0;
}

// The share of the texture's width that the picture fills: a picture 100 wide in a texture 128
// wide gives 100 / 128 = 0.78125.
float TexS(int slot) {
    return float(Iridel.m_imgW[slot]) / float(Iridel.m_texW[slot]);
}
float TexT(int slot) {
    return float(Iridel.m_imgH[slot]) / float(Iridel.m_texH[slot]);
}

// A sprite quad in screen coordinates: bottom-left, bottom-right, top-right,
// top-left as seen on screen, counter-clockwise.
void SpriteQuad(float x0, float y0, float x1, float y1, float s, float t) {
    // Screen y grows downward and OpenGL's upward, hence the negated y. Texture coordinate t = 0
    // goes with the lower edge y1, because texture rows run from the bottom of the picture upward.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x0, -y1);
    glTexCoord2f(s, 0);
    glVertex2f(x1, -y1);
    glTexCoord2f(s, t);
    glVertex2f(x1, -y0);
    glTexCoord2f(0, t);
    glVertex2f(x0, -y0);
    glEnd();
}

// A quad of half sizes hw, hh around the screen point (cx, cy), turned by
// angle degrees counter-clockwise on screen.
void RotatedQuad(float cx, float cy, float hw, float hh, float angle, float s, float t) {
    // 57.29578 is 180 / pi, degrees per radian.
    const double rad = angle / 57.29578;
    const float co = static_cast<float>(std::cos(rad)), si = static_cast<float>(std::sin(rad));
    // Offsets in OpenGL's orientation (y up).
    const float corner[4][4] = {{-hw, -hh, 0, 0}, {hw, -hh, s, 0}, {hw, hh, s, t}, {-hw, hh, 0, t}};
    glBegin(GL_QUADS);
    for (const auto& c : corner) {
        glTexCoord2f(c[2], c[3]);
        // A plain rotation in y-up space, so only the centre's y is negated. At 90 degrees the
        // offset (10, -5) becomes (5, 10).
        glVertex2f(cx + c[0] * co - c[1] * si, -cy + c[0] * si + c[1] * co);
    }
    glEnd();
}

// Primitives: untextured, alpha test off, the colour scaled by the alpha
// mode, and the projection shifted by 3/8 pixel right and down so that
// integer coordinates hit pixel centres.
struct Primitive {
    TextureState saved;
    // The constructor sets the drawing state and the destructor undoes it, so a draw method
    // declares one object first and issues its vertices while it lives. Each glBegin must be
    // closed before the object goes out of scope.
    explicit Primitive(std::uint32_t colour) {
        const float a = Iridel.m_curAlpha;
        glDisable(GL_ALPHA_TEST);
        // The low byte is red. The alpha mode works through the colour because the blend functions
        // set by DoAlpha ignore source alpha: red 255 at m_curAlpha 0.5 becomes 127.
        glColor4ub(static_cast<GLubyte>(int((colour & 0xFF) * a)),
                   static_cast<GLubyte>(int(((colour >> 8) & 0xFF) * a)),
                   static_cast<GLubyte>(int(((colour >> 16) & 0xFF) * a)), 255);
        saved = SaveTextures();
        // The slots must be saved before this call, which overwrites the remembered ones with -1.
        Iridel.SetTexture3D(-1, -1, 0);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glTranslatef(0.375f, -0.375f, 0.0f);
        glMatrixMode(GL_MODELVIEW);
    }
    // Pops the matrix pushed by the constructor, then puts back the grey level of the alpha mode,
    // which sprites drawn later are multiplied with.
    ~Primitive() {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        const float a = Iridel.m_curAlpha;
        glColor4f(a, a, a, 1);
        RestoreTextures(saved);
        glEnable(GL_ALPHA_TEST);
    }
};

// Shared by StartPoly, PolyPoint and EndPoly. EndPoly leaves the list filled; it is emptied by the
// next StartPoly.
std::vector<PolyVertex> g_PolyPoints;
int g_nTexture = -1;

// Grows by a fixed step instead of the vector's own policy. The argument must not refer to an
// element of the list, since reserve may move the storage before v is copied.
void PolyAppend(const PolyVertex& v) {
    if (g_PolyPoints.size() == g_PolyPoints.capacity())
        g_PolyPoints.reserve(g_PolyPoints.empty() ? kPolyFirstCapacity
                                                  : g_PolyPoints.capacity() + kPolyGrowth);
    g_PolyPoints.push_back(v);
}

// The rotation sign of the particle arrows; it flips for every particle.
float g_particleSpin = 2.0f;

}  // namespace

void ResetAlphaMode() {
    Iridel.DoAlpha(0.0f);
}

// ---------------------------------------------------------------- state

void OpenGLIridel::SetTexture3D(int slot, int secondSlot, int variant) {
    // The general binding: passing false for texelExact makes variant 0 textures filter linearly.
    BindTextures(slot, secondSlot, variant, false);
}

void OpenGLIridel::BindTextures(int slot, int secondSlot, int variant, bool texelExact) {
    // A slot number that is too high leaves both the binding and the remembered slots as they
    // were. Negative numbers pass, as they mean no texture.
    if (slot >= kSpriteSlots || secondSlot >= kSpriteSlots) return;
    variant = variant ? 1 : 0;
    // Remembered for SaveTextures, so that drawing code can put the binding back afterwards.
    m_curTexture = slot;
    m_curTexture2 = secondSlot;
    m_curVariant = variant;
    // With one pixel per texel and pixel centres on texel centres the linear
    // filter gives each texel itself: sampling the nearest texel draws the
    // same pixels for a fraction of the work. Every other use filters.
    if (slot >= 0 && variant == 0) {
        // Must come before the binds below, because SampleNearest may bind another texture while
        // it sets the filter. A second texture rules out nearest sampling.
        SampleNearest(slot, texelExact && secondSlot < 0);
        if (secondSlot >= 0) SampleNearest(secondSlot, false);
    }
    if (!HasMultitexture()) {
        m_texUnits.Forget();  // one unit, set in full every time
        if (slot < 0) {
            glDisable(GL_TEXTURE_2D);
            glEnable(GL_COLOR_MATERIAL);
        } else {
            glBindTexture(GL_TEXTURE_2D, m_texNames[slot][variant]);
            glEnable(GL_TEXTURE_2D);
        }
        return;
    }
    // Unit 1 holds the first slot when there is a second; unit 0 the second
    // slot, else the first. Only what differs from the units' state is sent.
    m_texUnits.Use(1, secondSlot >= 0 && slot >= 0, slot >= 0 ? m_texNames[slot][variant] : 0);
    m_texUnits.Use(0, slot >= 0,
                   slot >= 0 ? m_texNames[secondSlot >= 0 ? secondSlot : slot][variant] : 0);
    // Leaves unit 0 active, so that a later plain glBindTexture or glEnable acts on it.
    m_texUnits.Select(0);
}

void OpenGLIridel::SampleNearest(int slot, bool nearest) {
    const std::uint32_t name = m_texNames[slot][0];
    // m_nearestName holds the GL name last set to nearest, not a flag, so a slot that has since
    // received a texture with another name counts as linear. Nothing is sent when the filter
    // already fits.
    if (name == 0 || (m_nearestName[slot] == name) == nearest) return;
    // Bound on unit 0 to set it; the caller binds what it draws with next.
    if (HasMultitexture()) {
        m_texUnits.Use(0, true, name);
        m_texUnits.Select(0);
    } else {
        glBindTexture(GL_TEXTURE_2D, name);
    }
    const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    m_nearestName[slot] = nearest ? name : 0;
}

// Needed after any code that binds or enables textures directly, past m_texUnits. Otherwise the
// next BindTextures would compare with an outdated record and could leave out a bind it needs.
void OpenGLIridel::ForgetTextureState() {
    m_texUnits.Forget();
}

// The sign picks the mode and the size the strength, cut to 1. Zero draws opaque at full
// brightness, positive values add to the screen, negative ones multiply the screen by the source
// colour. So -0.5 gives multiplying with m_curAlpha 0.5, and 3 gives adding with 1.
void OpenGLIridel::DoAlpha(float a) {
    if (!(a == a)) a = 0;  // NaN: blending off
    // Without a context only m_curAlpha is updated; the GL state then needs another call once a
    // context exists.
    const bool gl = m_context != nullptr;
    if (a == 0) {
        if (gl) glDisable(GL_BLEND);
        a = 1.0f;
    } else if (a > 0) {
        if (gl) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
        }
    } else {
        if (gl) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_ZERO, GL_SRC_COLOR);
        }
        a = -a;
    }
    if (a > 1.0f) a = 1.0f;
    // Also read by Primitive, PolyPoint and DrawSpriteFX, which work the strength into their own
    // colours.
    m_curAlpha = a;
    if (gl) glColor4f(a, a, a, 1);
}

// ---------------------------------------------------------------- sprites

void OpenGLIridel::DrawSprite(int slot, int x, int y) {
    if (!Drawable(slot)) return;
    // The quad is as many pixels as the picture has texels, at whole pixels.
    BindTextures(slot, -1, 0, gl::OnPixelGrid());
    SpriteQuad(float(x), float(y), float(x + m_imgW[slot]), float(y + m_imgH[slot]), TexS(slot),
               TexT(slot));
}

void OpenGLIridel::StretchSprite(int slot, int x, int y, int w, int h) {
    if (!Drawable(slot)) return;
    SetTexture3D(slot, -1, 0);
    SpriteQuad(float(x), float(y), float(x + w), float(y + h), TexS(slot), TexT(slot));
}

void OpenGLIridel::RotoSprite(int slot, int x, int y, int angle) {
    if (!Drawable(slot)) return;
    SetTexture3D(slot, -1, 0);
    // x and y name the top-left corner of the unturned picture, while the turn is about its
    // centre. Halving drops the odd pixel: a picture 65 wide is drawn 64 wide.
    const int hw = m_imgW[slot] >> 1, hh = m_imgH[slot] >> 1;
    RotatedQuad(float(x + hw), float(y + hh), float(hw), float(hh), float(angle), TexS(slot),
                TexT(slot));
}

void OpenGLIridel::DrawSpriteFX(int slot, int x, int y, const OPENGL_SPRITEFX& fx) {
    if (!Drawable(slot)) return;
    SetTexture3D(slot, -1, 0);
    // A width or height below 1 selects the picture's own size, each independently of the other.
    const int w = fx.width < 1 ? m_imgW[slot] : fx.width;
    const int h = fx.height < 1 ? m_imgH[slot] : fx.height;
    const float a = m_curAlpha;
    // Colour 0 means no tint, not black.
    if (fx.colour == 0)
        glColor4f(a, a, a, 1);
    else
        glColor4f(a * (fx.colour & 0xFF) / 255.0f, a * ((fx.colour >> 8) & 0xFF) / 255.0f,
                  a * ((fx.colour >> 16) & 0xFF) / 255.0f, 1);
    // The centre comes from the picture's own size, not from w and h, so scaling keeps the sprite
    // centred. A picture 64 wide at x = 100 with width 128 has its centre at 132 and spans 68 to
    // 196.
    RotatedQuad(float(x + (m_imgW[slot] >> 1)), float(y + (m_imgH[slot] >> 1)), float(w >> 1),
                float(h >> 1), fx.angle, TexS(slot), TexT(slot));
    glColor4f(a, a, a, 1);
}

void OpenGLIridel::DrawBillboard(int slot, float x, float y, float z, float scale) {
    if (!Drawable(slot)) return;
    const TextureState saved = SaveTextures();
    SetTexture3D(slot, -1, 0);
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // OpenGL stores matrices by column, so these elements are the first two rows of the modelview
    // matrix: the viewer's right and up directions in object space. Building the quad from them
    // keeps it facing the viewer.
    const float right[3] = {m[0], m[4], m[8]}, up[3] = {m[1], m[5], m[9]};
    // The quad reaches hw to both sides but hh only upward, hence a quarter of the width and half
    // of the height. A 64 by 64 picture at scale 1 is 32 by 32 units, with (x, y, z) at the middle
    // of its lower edge.
    const float hw = scale * float(m_imgW[slot] >> 2), hh = scale * float(m_imgH[slot] >> 1);
    const float s = TexS(slot), t = TexT(slot);
    const float p[3] = {x, y, z};
    const float corner[4][4] = {{-hw, 0, 0, 0}, {hw, 0, s, 0}, {hw, hh, s, t}, {-hw, hh, 0, t}};
    glBegin(GL_QUADS);
    for (const auto& c : corner) {
        glTexCoord2f(c[2], c[3]);
        glVertex3f(p[0] + right[0] * c[0] + up[0] * c[1], p[1] + right[1] * c[0] + up[1] * c[1],
                   p[2] + right[2] * c[0] + up[2] * c[1]);
    }
    glEnd();
    RestoreTextures(saved);
}

// ---------------------------------------------------------------- primitives

void OpenGLIridel::DrawPixel(int x, int y, std::uint32_t colour) {
    Primitive p(colour);
    glBegin(GL_POINTS);
    glVertex2f(float(x), float(-y));
    glEnd();
}

void OpenGLIridel::DrawLine(int x1, int y1, int x2, int y2, std::uint32_t colour) {
    Primitive p(colour);
    glBegin(GL_LINES);
    glVertex2f(float(x1), float(-y1));
    glVertex2f(float(x2), float(-y2));
    glEnd();
    // It also gives a line whose two ends coincide its single pixel.
    glBegin(GL_POINTS);  // the end pixel, which lines leave out
    glVertex2f(float(x2), float(-y2));
    glEnd();
}

void OpenGLIridel::DrawRect(int x1, int y1, int x2, int y2, std::uint32_t colour) {
    Primitive p(colour);
    // The corners run counter-clockwise only if x1 <= x2 and y1 <= y2, which FILLRECT ensures by
    // sorting them. Equal values give an empty area and draw nothing.
    glBegin(GL_QUADS);
    glVertex2f(float(x1), float(-y2));
    glVertex2f(float(x2), float(-y2));
    glVertex2f(float(x2), float(-y1));
    glVertex2f(float(x1), float(-y1));
    glEnd();
}

// ---------------------------------------------------------------- polygons

void OpenGLIridel::StartPoly(int slot) {
    g_nTexture = slot;
    // Swapping with an empty vector also releases the memory, which clear() would not do, so
    // PolyAppend starts again from its first capacity.
    std::vector<PolyVertex>().swap(g_PolyPoints);
}

void OpenGLIridel::PolyPoint(float x, float y, float s, float t, std::uint32_t colour) {
    // The strength is taken per point: changing the alpha mode between two points affects only the
    // later ones. It scales the colour, while the alpha component just marks kTransparentColour
    // with 0.
    const float a = m_curAlpha;
    const PolyVertex v = {x,
                          -y,
                          s,
                          1 - t,
                          (colour & 0xFF) / 255.0f * a,
                          ((colour >> 8) & 0xFF) / 255.0f * a,
                          ((colour >> 16) & 0xFF) / 255.0f * a,
                          colour == static_cast<std::uint32_t>(kTransparentColour) ? 0.0f : 1.0f};
    // Points 1, 2, 3 give the list 1 2 3 1 3, and point 4 makes it 1 2 3 1 3 4 1 4: the triangles
    // (1, 2, 3) and (1, 3, 4) plus the start of another.
    PolyAppend(v);
    if (g_PolyPoints.size() >= 3) {
        // A triangle list of the fan: the next point closes (first, v, next).
        const PolyVertex first = g_PolyPoints.front();
        // The first vertex is passed as a copy because PolyAppend may reallocate the list it came
        // from.
        PolyAppend(first);
        PolyAppend(v);
    }
}

void OpenGLIridel::EndPoly() {
    SetTexture3D(g_nTexture, -1, 0);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_DITHER);
    glShadeModel(GL_SMOOTH);
    // Cuts off the two vertices that wait for a next point: 4 points store 8 vertices, of which 6
    // are drawn. Fewer than 3 points give 0.
    const GLsizei count = static_cast<GLsizei>(g_PolyPoints.size() / 3 * 3);
    if (count > 0) {
        const PolyVertex* p = g_PolyPoints.data();
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        // The pointers lead straight into the vector, so nothing may be appended before
        // glDrawArrays has run.
        glVertexPointer(2, GL_FLOAT, sizeof(PolyVertex), &p->x);
        glTexCoordPointer(2, GL_FLOAT, sizeof(PolyVertex), &p->s);
        glColorPointer(4, GL_FLOAT, sizeof(PolyVertex), &p->r);
        glDrawArrays(GL_TRIANGLES, 0, count);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    glShadeModel(GL_FLAT);
    glEnable(GL_TEXTURE_2D);
    // The glEnable above went past m_texUnits, so its record no longer holds.
    ForgetTextureState();
    // Drawing with a colour array leaves the current colour undefined, so it has to be set again.
    glColor4f(m_curAlpha, m_curAlpha, m_curAlpha, 1);
    glDisable(GL_DITHER);
    glDisable(GL_COLOR_MATERIAL);
}

// ---------------------------------------------------------------- collision

bool OpenGLIridel::SpriteCollision(int s1, int s2, int x1, int y1, int x2, int y2) {
    if (!Drawable(s1) || !Drawable(s2)) return false;
    const int slot[2] = {s1, s2};
    // 64-bit values keep the sums of position and size below from overflowing near the int limits.
    const long long px[2] = {x1, x2}, py[2] = {y1, y2};
    long long w[2], h[2];
    for (int i = 0; i < 2; ++i) {
        // The picture part inside the texture; what lies beyond is never drawn.
        w[i] = std::min<int>(m_imgW[slot[i]], m_texW[slot[i]]);
        h[i] = std::min<int>(m_imgH[slot[i]], m_texH[slot[i]]);
        if (w[i] < 1 || h[i] < 1) return false;
    }
    // The overlap is half-open. Sprites 20 wide at x = 10 and x = 25 share the columns 25 to 29;
    // sprites that merely touch share none and return before any mask is read.
    const long long ox0 = std::max(px[0], px[1]), ox1 = std::min(px[0] + w[0], px[1] + w[1]);
    const long long oy0 = std::max(py[0], py[1]), oy1 = std::min(py[0] + h[0], py[1] + h[1]);
    if (ox0 >= ox1 || oy0 >= oy1) return false;

    for (int i = 0; i < 2; ++i) {
        const int s = slot[i];
        // Masks are built on the first test that needs them and reused while the entry is set. If
        // both slots are the same, the second pass finds the mask of the first.
        if (m_alphaMask[s]) continue;
        const std::size_t tw = std::size_t(m_texW[s]), th = std::size_t(m_texH[s]);
        // Zero-filled, so a texture that fails the size check below leaves a mask that collides
        // with nothing.
        std::uint8_t* mask = new std::uint8_t[tw * th]();
        glBindTexture(GL_TEXTURE_2D, m_texNames[s][0]);
        GLint gw = 0, gh = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &gw);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &gh);
        // Only a texture of the size the slot records is read into the mask.
        if (m_texNames[s][0] != 0 && std::size_t(gw) == tw && std::size_t(gh) == th) {
            // The mask is indexed with exactly tw bytes per row, so the rows must arrive without
            // padding.
            gl::PackPlain(1);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, mask);
        }
        ForgetTextureState();
        m_alphaMask[s] = mask;
    }
    const std::uint8_t* m0 = m_alphaMask[s1];
    const std::uint8_t* m1 = m_alphaMask[s2];
    for (long long x = ox0; x < ox1; ++x)
        for (long long y = oy0; y < oy1; ++y) {
            // Mask rows run from the bottom of the picture, screen rows from the top: with a
            // height of 32 the top line reads row 31. Any alpha other than 0 counts as solid.
            const std::size_t a = std::size_t(h[0] - 1 - (y - py[0])) * m_texW[s1] + (x - px[0]);
            const std::size_t b = std::size_t(h[1] - 1 - (y - py[1])) * m_texW[s2] + (x - px[1]);
            if (m0[a] && m1[b]) return true;
        }
    return false;
}

// ---------------------------------------------------------------- surfaces

void OpenGLIridel::PasteSurface(int n) {
    if (!ValidSurface(n)) return;
    const SURFACE& s = m_surfaces[n];
    glDisable(GL_ALPHA_TEST);
    // Tiles use a single texture. Unit 1 is switched off so that a second texture bound earlier
    // does not mix in, and unit 0 is left active for the binds below.
    if (HasMultitexture()) {
        glActiveTextureArb(GL_TEXTURE1_ARB);
        glDisable(GL_TEXTURE_2D);
        glActiveTextureArb(GL_TEXTURE0_ARB);
    }
    glEnable(GL_TEXTURE_2D);
    int x = 0;
    for (int c = 0; c < s.cols; ++c) {
        int y = 0;
        for (int r = 0; r < s.rows; ++r) {
            glBindTexture(GL_TEXTURE_2D, s.tex[c][r]);
            // Each tile uses its whole texture, hence 1 and 1. The current colour and blend mode
            // apply, which BlendToSurface relies on for its fade.
            SpriteQuad(float(x), float(y), float(x + s.tileW[c][r]), float(y + s.tileH[c][r]), 1,
                       1);
            y += s.tileH[c][r];
        }
        // A column advances by the width of its first tile, so all tiles of a column must share
        // that width.
        x += s.tileW[c][0];
    }
    ForgetTextureState();
    glEnable(GL_ALPHA_TEST);
}

void OpenGLIridel::BlendToSurface(int from, int to) {
    if (!ValidSurface(from) || !ValidSurface(to)) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_ALPHA_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    // The two pictures are added with weights that sum to 1, so brightness stays even: at f = 0.3
    // the new one counts 0.3 and the old one 0.7. Each step shows one frame, about 50 in all.
    for (float f = 0; f < 1; f += 0.02f) {
        glColor4f(f, f, f, 1);
        PasteSurface(to);
        glColor4f(1 - f, 1 - f, 1 - f, 1);
        PasteSurface(from);
        FlipScreens();
    }
    // The loop ends before f reaches 1, so the finished picture gets a frame of its own.
    glColor4f(1, 1, 1, 1);
    PasteSurface(to);
    FlipScreens();
    glEnable(GL_ALPHA_TEST);
    DoAlpha(0);
}

// ---------------------------------------------------------------- particles

void OpenGLIridel::Particles(const OPENGL_PARTICLE& particle, std::uint32_t colour) {
    OPENGL_PARTICLE t = particle;
    // Colour 0 keeps the particle's own colour. Dividing by 510 gives at most 0.5 per channel, so
    // it takes two overlapping particles to reach full brightness when DrawParticles adds them.
    if (colour != 0) {
        t.r = (colour & 0xFF) / 510.0f;
        t.g = ((colour >> 8) & 0xFF) / 510.0f;
        t.b = ((colour >> 16) & 0xFF) / 510.0f;
    }
    for (int i = 0; i < t.count; ++i) {
        // The pool is a ring: a new particle overwrites the next entry even if that one is still
        // alive.
        OPENGL_PARTICLE& p = m_particles[m_nextParticle];
        p = t;
        const int a = std::rand();
        const float f = (std::rand() - 16383) / 16383.0f;
        // The same angle indexes both tables, so the two components form one direction. The
        // remainder keeps the index within the 360 entries.
        p.vx *= tsin[a % 360] * f;
        p.vy *= tcos[a % 360] * f;
        m_nextParticle = (m_nextParticle + 1) % kParticles;
    }
}

void OpenGLIridel::DrawParticles() {
    const TextureState saved = SaveTextures();
    SetTexture3D(-1, -1, 0);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    const float dt = static_cast<float>(m_frameInterval);
    for (OPENGL_PARTICLE& p : m_particles) {
        glColor4f(p.r, p.g, p.b, 1);
        // Flipped before the life test, so the sign does not depend on how many particles before
        // this one are alive.
        g_particleSpin = -g_particleSpin;
        if (p.life < 1) continue;
        p.life -= dt;
        // The position moves by the old velocity, then acceleration and damping change it. With x
        // = 100, vx = 4, ax = 1, dampx = 0.5 and dt = 2, x becomes 108 and vx (4 + 2) * 0.5 = 3.
        // Damping applies once per call, whatever dt is.
        p.x += p.vx * dt;
        p.vx = (p.vx + p.ax * dt) * p.dampx;
        p.y += p.vy * dt;
        p.vy = (p.vy + p.ay * dt) * p.dampy;
        // Positions are screen coordinates; a particle that leaves the screen is ended at once and
        // does not come back.
        if (p.x < 0 || p.y < 0 || p.x > m_width || p.y > m_height) {
            p.life = 0;
            continue;
        }
        // The angle follows the remaining life at 2 degrees per unit, so the arrow turns as it
        // ages: a life of 45 stands at 90 degrees, one way or the other.
        const double rad = p.life * g_particleSpin / 57.29578;
        const float co = float(std::cos(rad)), si = float(std::sin(rad));
        const float arrow[3][2] = {{-5, 8}, {-5, -8}, {10, 0}};
        glBegin(GL_TRIANGLE_FAN);
        for (const auto& v : arrow)
            glVertex2f(p.x + v[0] * co - v[1] * si, -p.y + v[0] * si + v[1] * co);
        glEnd();
    }
    glColor4f(1, 1, 1, 1);
    RestoreTextures(saved);
    glEnable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
}

// ---------------------------------------------------------------- commands

void SPRITE(double slot, double x, double y) {
    // ToInt saturates, so a huge slot number stays out of range and is rejected. To16 wraps
    // instead: 40000 becomes -25536.
    Iridel.DrawSprite(ToInt(slot), To16(x), To16(y));
}

void STRETCHSPRITE(double slot, double x, double y, double width, double height) {
    Iridel.StretchSprite(ToInt(slot), To16(x), To16(y), To16(width), To16(height));
}

void ZOOMSPRITE(double slot, double x, double y, double zoomX, double zoomY) {
    const int n = ToInt(slot);
    // Checked here as well as in StretchSprite, because the picture size is read first.
    if (!ValidSlot(n)) return;
    const double iw = Iridel.m_imgW[n], ih = Iridel.m_imgH[n];
    // The absolute value makes a negative zoom act like the positive one instead of mirroring the
    // picture.
    const double w = std::fabs(zoomX * iw), h = std::fabs(zoomY * ih);
    // Shifting by half the growth keeps the centre in place: a picture 64 wide at x = 100 with
    // zoom 2 is drawn 128 wide from x = 68.
    Iridel.StretchSprite(n, To16(x - (w - iw) / 2), To16(y - (h - ih) / 2), To16(w), To16(h));
}

void ROTOSPRITE(double slot, double x, double y, double angle) {
    Iridel.RotoSprite(ToInt(slot), To16(x), To16(y), ToInt(angle));
}

void ROTOZOOMSPRITE(double slot, double x, double y, double angle, double zoom) {
    const int n = ToInt(slot);
    if (!ValidSlot(n)) return;
    if (angle < 0) {  // as adding 360 until it is not negative
        // fmod keeps the sign of its first argument: -450 becomes -90 and then 270, without a loop
        // for large angles.
        angle = std::fmod(angle, 360.0);
        if (angle < 0) angle += 360.0;
    }
    OPENGL_SPRITEFX fx;
    fx.angle = static_cast<float>(angle);
    fx.width = To16(Iridel.m_imgW[n] * zoom);
    fx.height = To16(Iridel.m_imgH[n] * zoom);
    fx.colour = 0;
    Iridel.DrawSpriteFX(n, To16(x), To16(y), fx);
}

void ALPHAMODE(double value) {
    Iridel.DoAlpha(static_cast<float>(value));
}

void SETPIXEL(double x, double y, double colour) {
    Iridel.DrawPixel(To16(x), To16(y), ToColour(colour));
}

void DRAWLINE(double x1, double y1, double x2, double y2, double colour) {
    Iridel.DrawLine(To16(x1), To16(y1), To16(x2), To16(y2), ToColour(colour));
}

void FILLRECT(double x1, double y1, double x2, double y2, double colour) {
    // Converted before sorting, because the wrap to 16 bits can change which corner is the smaller
    // one.
    const int ax = To16(x1), ay = To16(y1), bx = To16(x2), by = To16(y2);
    Iridel.DrawRect(std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by),
                    ToColour(colour));
}

void STARTPOLY(double slot) {
    const int n = ToInt(slot);
    // A slot number that is too high leaves the previous polygon and its slot untouched; every
    // negative one becomes -1, an untextured polygon.
    if (n >= kSpriteSlots) return;
    Iridel.StartPoly(n < 0 ? -1 : n);
}

void POLYVECTOR(double x, double y, double s, double t, double colour) {
    // Positions are cut to whole pixels, while s and t keep their fractions.
    Iridel.PolyPoint(To16(x), To16(y), static_cast<float>(s), static_cast<float>(t),
                     ToColour(colour));
}

void ENDPOLY() {
    Iridel.EndPoly();
}

double SPRCOLL(double slot1, double x1, double y1, double slot2, double x2, double y2) {
    return Iridel.SpriteCollision(ToInt(slot1), ToInt(slot2), To16(x1), To16(y1), To16(x2),
                                  To16(y2))
               ? 1
               : 0;
}

void BLENDSCREEN(CyStr file) {
    std::string path, why;
    // Resolved first, so a file that is not found leaves the screen and both surfaces alone.
    if (!ResolveFile(file.c_str(), path, "BLENDSCREEN")) return;
    Iridel.GrabSurface(0);
    // FatalPicture does not return, so the blend below runs only with surface 1 loaded.
    if (!Iridel.LoadSurface(1, path.c_str(), 0, &why))
        FatalPicture("BLENDSCREEN", file.c_str(), why);
    Iridel.BlendToSurface(0, 1);
    Iridel.FreeSurface(1);
    // Surface 0 takes over the picture from the freed surface 1 and is pasted once more, because
    // BlendToSurface ended with a flip.
    Iridel.LoadSurface(0, path.c_str());
    Iridel.PasteSurface(0);
    Iridel.DoAlpha(0);
}

}  // namespace __TARNEX__
