// state.h — the OpenGL state set-ups that the 2D and the 3D renderer share.
//
//   LoadViewport         viewport, projection (orthographic or frustum), model-view identity
//   OnPixelGrid          whether the loaded matrices map one unit to one pixel
//   SetBaseState         depth, culling, alpha test, colours, shading, the off list, hints
//   UnpackPlain/PackPlain   pixel-store modes for whole rows
#pragma once

#include "gl/gl.h"

namespace __TARNEX__ {
namespace gl {

// A projection for LoadViewport: the six planes of glOrtho or glFrustum.
struct Projection {
    enum Kind { kOrtho, kFrustum } kind;
    double left, right, bottom, top, nearPlane, farPlane;
};

// Sets the viewport (x, y from the bottom left), loads the projection and an
// identity model-view; the model-view matrix stays current.
void LoadViewport(int x, int y, int width, int height, const Projection& projection);

// True while the matrices LoadViewport last loaded are in place and map one
// unit to one pixel, whole units to pixel edges: an orthographic projection
// as wide and high in units as the viewport is in pixels, with whole-number
// planes, and the identity model view. Code that changes either matrix
// other than in a push/pop pair calls LeavePixelGrid.
bool OnPixelGrid();
void LeavePixelGrid();

// The state every frame starts from, 2D or 3D.
struct BaseState {
    bool depthTest;  // on with a less-or-equal test, else off
    float alphaRef;  // the alpha test passes alpha above this
    bool smooth;     // smooth shading, colour material and dithering on; else flat, both off
    GLenum hint;     // perspective-correction and polygon-smoothing hints
};
void SetBaseState(const BaseState& state);

// Pixel transfers of whole, tightly laid-out rows: to the driver (unpack)
// with byte alignment; from it (pack) with the given row alignment.
void UnpackPlain();
void PackPlain(int alignment);

}  // namespace gl
}  // namespace __TARNEX__
