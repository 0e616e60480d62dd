// Debug drawing of the collision queries: the tested box as a wire frame.
// (The tested sphere is DrawSphereGrid, with the user-built objects.)
#include "gfx3d/iridel3d.h"
#include "gfx3d/scenestate.h"
#include "gl/gl.h"

namespace __TARNEX__ {

void Iridel3D::DrawAABB(const float* c, const float* a1, const float* a2, const float* a3,
                        std::uint32_t colour) {
    if (!HaveContext()) return;
    float corner[8][3];
    for (int i = 0; i < 8; ++i) {
        const float s1 = (i & 1) ? 1.0f : -1.0f, s2 = (i & 2) ? 1.0f : -1.0f,
                    s3 = (i & 4) ? 1.0f : -1.0f;
        for (int k = 0; k < 3; ++k) corner[i][k] = c[k] + s1 * a1[k] + s2 * a2[k] + s3 * a3[k];
    }
    float rgb[3];
    ColourChannels(colour, rgb);
    glDisable(GL_BLEND);
    glEnable(GL_COLOR_MATERIAL);
    glLineWidth(5);
    glColor3fv(rgb);
    glBegin(GL_LINES);
    // The corners that differ in one sign form the twelve edges.
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit)) {
                glVertex3fv(corner[i]);
                glVertex3fv(corner[i | bit]);
            }
    glEnd();
    glLineWidth(1);
    glDisable(GL_COLOR_MATERIAL);
}

}  // namespace __TARNEX__
