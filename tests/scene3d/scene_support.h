// Helpers of the 3D scene tests: the real window, pixels read back, meshes
// built in slots.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx3d/iridel3d.h"
#include "gl/gl.h"

namespace scenetest {

constexpr int kSize = 128;  // the test window is kSize x kSize

// Opens the window and the renderer's context once per program; false when
// there is no display.
bool OpenWindow();

struct Rgb {
    int r, g, b;
};

// The back buffer after the drawing so far, row 0 at the bottom.
class Picture {
public:
    Picture();
    Rgb At(int x, int y) const;
    // Centre of the pixels for which keep holds, in window coordinates with
    // y counted from the top; false when there is none.
    template <typename F>
    bool Centroid(F keep, double* x, double* y, int* count = nullptr) const {
        double sx = 0, sy = 0;
        int n = 0;
        for (int j = 0; j < kSize; ++j)
            for (int i = 0; i < kSize; ++i)
                if (keep(At(i, j))) {
                    sx += i + 0.5;
                    sy += kSize - j - 0.5;
                    ++n;
                }
        if (count) *count = n;
        if (n == 0) return false;
        *x = sx / n;
        *y = sy / n;
        return true;
    }
    template <typename F>
    int Count(F keep) const {
        int n = 0;
        for (int j = 0; j < kSize; ++j)
            for (int i = 0; i < kSize; ++i) n += keep(At(i, j)) ? 1 : 0;
        return n;
    }

private:
    std::vector<std::uint8_t> m_px;
};

// X_MAKE3D (1, 100, fov), cleared to the colour, X_CAMERA (eye, target).
void Begin3D(float ex, float ey, float ez, float tx, float ty, float tz, float fov = 45,
             float grey = 0);

// A solid-colour 2 x 2 texture put in sprite slot `slot` (variant 0).
void SolidTexture(int slot, std::uint8_t r, std::uint8_t g, std::uint8_t b);

// A square strip in the plane through c spanned by the half-axes a and b,
// wound so that the generated normal is b x a; with texture coordinates 0..1.
void AddSquare(const float* c, const float* a, const float* b, double colour = 0xFFFFFF);
// X_OBJSTART .. X_OBJEND of a closed cube of half-size h at c, faces wound
// clockwise seen from outside.
void BuildCube(int slot, const float* c, float h, double colour = 0xFFFFFF);

// Slot with frames 0 .. frames-1; frame k a 1 x 1 square in z = 0 centred at
// (k - centreFrame, 0, 0). Built through the frames' node lists and Compress.
void BuildSlidingSquare(int slot, int frames, int centreFrame);

}  // namespace scenetest
