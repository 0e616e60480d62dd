/*
 * Opens the test window, reads its pixels back and fills mesh and texture slots for the scene
 * tests. A test sets up and clears the view with Begin3D, draws, and then constructs a Picture,
 * which copies the back buffer at that moment; a later draw needs a new Picture. BuildCube goes
 * through the vertex commands, with AddSquare adding each face, while BuildSlidingSquare fills the
 * frames of the slot directly. The slots belong to the global Iridel and iridel3D, so what one
 * test puts there stays for the next.
 */
#include "scene_support.h"

#include <stdlib.h>
#include <tarnex/gfx3d.h>

#include <cstring>

#include "gfx2d/opengliridel.h"
#include "platform/platform.h"
#include "support/platform_compat.h"
#include "support/window.h"

using namespace __TARNEX__;

namespace scenetest {

bool OpenWindow() {
    return tarnex_test::OpenRendererWindow(kSize, kSize, 30);
}

Picture::Picture() : m_px(static_cast<std::size_t>(kSize) * kSize * 4) {
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, m_px.data());
}

// Both coordinates must lie in 0 .. kSize - 1, as nothing checks them. Four bytes per pixel put
// (8, 64) at (64 * 128 + 8) * 4 = 32800.
Rgb Picture::At(int x, int y) const {
    const std::uint8_t* p = &m_px[(static_cast<std::size_t>(y) * kSize + x) * 4];
    return {p[0], p[1], p[2]};
}

void Begin3D(float ex, float ey, float ez, float tx, float ty, float tz, float fov, float grey) {
    X_MAKE3D(1, 100, fov);
    glClearColor(grey, grey, grey, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The grey was for this clear only; later clears start from black again.
    glClearColor(0, 0, 0, 1);
    X_CAMERA(ex, ey, ez, tx, ty, tz);
}

void SolidTexture(int slot, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    GLuint& name = Iridel.m_texNames[slot][0];
    if (name == 0) glGenTextures(1, &name);
    const std::uint8_t texels[16] = {r, g, b, 255, r, g, b, 255, r, g, b, 255, r, g, b, 255};
    glBindTexture(GL_TEXTURE_2D, name);
    // The default minifying filter needs mipmaps, and with only level 0 loaded the texture would
    // count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    Iridel.ForgetTextureState();
}

// Call it between X_OBJSTART and X_OBJEND; the four vertices go to the current group, so a second
// square needs X_OBJNEWGROUP first.
void AddSquare(const float* c, const float* a, const float* b, double colour) {
    // Strip v0 = c - a - b, v1 = c + a - b, v2 = c - a + b, v3 = c + a + b.
    const float sa[4] = {-1, 1, -1, 1}, sb[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i)
        X_OBJADDVERTEX(c[0] + sa[i] * a[0] + sb[i] * b[0], c[1] + sa[i] * a[1] + sb[i] * b[1],
                       c[2] + sa[i] * a[2] + sb[i] * b[2], (sa[i] + 1) / 2, (sb[i] + 1) / 2,
                       colour);
}

void BuildCube(int slot, const float* c, float h, double colour) {
    X_OBJSTART(slot);
    const float X[3] = {h, 0, 0}, Y[3] = {0, h, 0}, Z[3] = {0, 0, h};
    const float nX[3] = {-h, 0, 0}, nY[3] = {0, -h, 0}, nZ[3] = {0, 0, -h};
    // (normal, a, b) with b x a along the normal.
    const float* faces[6][3] = {{X, Z, Y},  {nX, Y, Z}, {Y, X, Z},
                                {nY, Z, X}, {Z, Y, X},  {nZ, X, Y}};
    for (int f = 0; f < 6; ++f) {
        if (f) X_OBJNEWGROUP();
        // For the first face the normal is X, a = Z and b = Y, and Y x Z points along +X, out of
        // the cube.
        const float centre[3] = {c[0] + faces[f][0][0], c[1] + faces[f][0][1],
                                 c[2] + faces[f][0][2]};
        AddSquare(centre, faces[f][1], faces[f][2], colour);
    }
    X_OBJEND();
}

void BuildSlidingSquare(int slot, int frames, int centreFrame) {
    MeshObjectX& m = iridel3D.m_meshes[slot];
    m.Clear(true);
    for (int k = 0; k < frames; ++k) {
        POLY_FRAME f;
        // The marker opens a strip, so the four nodes after it give two triangles.
        f.m_nodes.Add(MakeNode(0, 0, 0, 0, 0, kMarkerStrip));
        const float sx[4] = {-0.5f, 0.5f, -0.5f, 0.5f}, sy[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
        for (int i = 0; i < 4; ++i)
            f.m_nodes.Add(MakeNode(static_cast<float>(k - centreFrame) + sx[i], sy[i], 0,
                                   sx[i] + 0.5f, sy[i] + 0.5f, kWhite));
        m.m_frames.Add(std::move(f));
    }
    // The normals are made from the compressed data, so Compress has to come first.
    m.Compress();
    m.AutoNormalsAfterCompression(true, true, false);
    m.CalcMaxRadius();
}

}  // namespace scenetest
