/*
 * Builds small levels out of boxes and one flat water surface, so that the physics can run on
 * exact, known geometry. MakeLevel is the entry point: it has the meshes built on its first call,
 * then fills the game's global tables anew on each call. The meshes stay in their slots between
 * levels, while positions, camera and clock start over. A test therefore sets its own speed,
 * heading, camera or clock after MakeLevel, not before.
 */
#include "level_support.h"

#include <tarnex/tarnex.h>

#include "pokkel3d.h"

using namespace __TARNEX__;

namespace pokkeltest {

void BuildBox(int slot, const double* lo, const double* hi) {
    // Each face one strip of four corners: (a, b) runs over the face's two
    // free axes, the third axis sits at lo or hi.
    X_OBJSTART(slot);
    bool first = true;
    for (int axis = 0; axis < 3; ++axis) {
        // The other two axes in cyclic order: for axis 1 (y), a is 2 (z) and b is 0 (x).
        const int a = (axis + 1) % 3, b = (axis + 2) % 3;
        for (int side = 0; side < 2; ++side) {
            // Separates the faces, so that one strip doesn't run on into the next. The first face
            // uses the group X_OBJSTART opened.
            if (!first) X_OBJNEWGROUP();
            first = false;
            const double corner[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
            for (int k = 0; k < 4; ++k) {
                const int c = side ? k : 3 - k;
                double p[3];
                p[axis] = side ? hi[axis] : lo[axis];
                p[a] = corner[c][0] ? hi[a] : lo[a];
                p[b] = corner[c][1] ? hi[b] : lo[b];
                X_OBJADDVERTEX(p[0], p[1], p[2], corner[c][0], corner[c][1], 0xFFFFFF);
            }
        }
    }
    X_OBJEND();
}

// A single level square without thickness, from lo to hi in both x and z.
void BuildQuad(int slot, double lo, double hi, double y) {
    X_OBJSTART(slot);
    const double corner[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto& c : corner)
        X_OBJADDVERTEX(c[0] ? hi : lo, y, c[1] ? hi : lo, c[0], c[1], 0xFFFFFF);
    X_OBJEND();
}

void BuildMeshes() {
    // The meshes are built once per process, so other tests must leave these slots alone.
    static bool built = false;
    if (built) return;
    built = true;
    struct {
        int slot;
        double lo[3], hi[3];
    } boxes[] = {
        {kGround, {-50, -1, -50}, {50, 0, 50}},
        {kUnit, {-1, -1, -1}, {1, 1, 1}},
        {kLedge, {0, 0, -10}, {10, 0.3, 10}},
        {kSlab, {-5, 0, -5}, {5, 1, 5}},
    };
    for (const auto& b : boxes) BuildBox(b.slot, b.lo, b.hi);
    BuildQuad(kPool, -10, 10, 0);
}

void MakeLevel(const Object* objects, int count, double x, double y, double z) {
    BuildMeshes();
    X_CAMERA(0, 0, 0, 1, 1, 1);
    // The take-off speed the expected values in the tests count on.
    g_max_jump_vel = 12;
    DIM(ply_typ, 1, 4);
    DIM(ply_pos, 1, 5);
    DIM(ply_vel, 1, 3);
    DIM(cam_pos, 4);
    DIM(obj_typ, count, 4);
    DIM(obj_pos, count, 4);
    for (int i = 0; i < count; ++i) {
        const Object& o = objects[i];
        obj_typ(i, 0) = o.mesh;
        obj_typ(i, 1) = -1;
        // Both fields are set for water and cleared for solid objects.
        obj_typ(i, 2) = o.water ? 1 : 0;
        obj_typ(i, 3) = o.water ? 1 : 0;
        obj_pos(i, 0) = o.x;
        obj_pos(i, 1) = o.y;
        obj_pos(i, 2) = o.z;
        obj_pos(i, 3) = o.turn;
    }
    ply_typ(0, 0) = 1;
    ply_typ(0, 1) = 1;
    ply_pos(0, 0) = x;
    ply_pos(0, 1) = y;
    ply_pos(0, 2) = z;
    cam_pos(0) = 0;
    cam_pos(1) = 0;
    cam_pos(2) = 10;
    cam_pos(3) = 10;
    g_anim = 0;
}

}  // namespace pokkeltest
