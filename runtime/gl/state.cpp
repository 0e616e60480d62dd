// The shared OpenGL state set-ups and the texture units' state.
#include "gl/state.h"

#include <cmath>
#include <initializer_list>

#include "gl/glext.h"
#include "gl/texunits.h"

namespace __TARNEX__ {
namespace gl {

namespace {
// One flag for the whole program, false until LoadViewport has loaded a projection that fits.
bool g_pixelGrid = false;
}  // namespace

void LoadViewport(int x, int y, int width, int height, const Projection& p) {
    // The differences are signed and compared exactly. For 800 by 600 pixels, left 0, right 800,
    // bottom 0, top 600 passes; bottom 600 with top 0 gives -600 and fails, and a left plane of
    // 0.5 fails the whole-number test.
    g_pixelGrid = p.kind == Projection::kOrtho && p.right - p.left == double(width) &&
                  p.top - p.bottom == double(height) && p.left == std::floor(p.left) &&
                  p.bottom == std::floor(p.bottom);
    glViewport(x, y, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (p.kind == Projection::kOrtho)
        glOrtho(p.left, p.right, p.bottom, p.top, p.nearPlane, p.farPlane);
    else
        glFrustum(p.left, p.right, p.bottom, p.top, p.nearPlane, p.farPlane);
    // The identity model-view is part of what OnPixelGrid promises, so it is loaded together with
    // the projection.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

bool OnPixelGrid() {
    return g_pixelGrid;
}

void LeavePixelGrid() {
    g_pixelGrid = false;
}

void SetBaseState(const BaseState& s) {
    if (s.depthTest) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // Culling starts on in 2D and 3D alike; code that wants both sides drawn has to turn it off
    // after this call.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, s.alphaRef);
    glColor4f(1, 1, 1, 1);
    glClearColor(0, 0, 0, 1);
    if (!s.smooth) glShadeModel(GL_FLAT);
    for (GLenum cap :
         {GL_DITHER, GL_FOG, GL_LINE_SMOOTH, GL_POINT_SMOOTH, GL_POLYGON_SMOOTH, GL_STENCIL_TEST,
          GL_POLYGON_OFFSET_POINT, GL_COLOR_MATERIAL, GL_AUTO_NORMAL, GL_NORMALIZE, GL_LIGHTING}) {
        // Smooth shading switches dithering and colour material on below instead.
        if (s.smooth && (cap == GL_DITHER || cap == GL_COLOR_MATERIAL)) continue;
        // GL_LIGHTING goes off but the single lights keep their switches, so lights have to be set
        // up again after this call to take effect.
        glDisable(cap);
    }
    if (s.smooth) {
        glShadeModel(GL_SMOOTH);
        // Lets glColor drive the material, so that the current colour still shows on lit surfaces.
        glEnable(GL_COLOR_MATERIAL);
        glEnable(GL_DITHER);
    }
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, s.hint);
    glHint(GL_POLYGON_SMOOTH_HINT, s.hint);
}

void UnpackPlain() {
    // OpenGL's default alignment of 4 would expect padded rows: five 3-byte pixels take 15 bytes,
    // but 16 would be read.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
}

void PackPlain(int alignment) {
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
}

void TextureUnits::Select(int unit) {
    // After Forget m_active is -1 and matches no unit, so the next call reaches the driver.
    if (m_active == unit || !glActiveTextureArb) return;
    glActiveTextureArb(unit == 0 ? GL_TEXTURE0_ARB : GL_TEXTURE1_ARB);
    m_active = unit;
}

void TextureUnits::Use(int unit, bool on, std::uint32_t name) {
    // The index is not checked, so unit must be 0 or 1.
    Unit& u = m_units[unit];
    if (on) {
        // Binding and switch are compared separately. After Use(0, true, 7) and Use(0, false, 0),
        // another Use(0, true, 7) only enables texturing, as name 7 is still bound.
        if (!u.nameKnown || u.name != name) {
            Select(unit);
            glBindTexture(GL_TEXTURE_2D, name);
            u.nameKnown = true;
            u.name = name;
        }
        if (!u.onKnown || !u.on) {
            Select(unit);
            glEnable(GL_TEXTURE_2D);
        }
    } else if (!u.onKnown || u.on) {
        Select(unit);
        glDisable(GL_TEXTURE_2D);
    }
    u.onKnown = true;
    u.on = on;
}

void TextureUnits::Forget() {
    // Fresh units count as unknown, so the next Use sends its state again.
    m_units[0] = m_units[1] = Unit();
    m_active = -1;
}

}  // namespace gl
}  // namespace __TARNEX__
