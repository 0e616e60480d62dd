// Queries against the level: the player's box against the solid objects, the
// vertical line under the player for its shadow, and points in the water.
#include "pokkel3d.h"

namespace __TARNEX__ {

namespace {

bool IsWater(int i) {
    return obj_typ(i, 3) == 1;
}

// Puts object i where it stands for the next mesh query.
void PlaceObject(int i) {
    X_MOVEMENT(obj_pos(i, 0), obj_pos(i, 1), obj_pos(i, 2));
    X_ROTATION(obj_pos(i, 3), 0, 1, 0);
}

int ObjectCount() {
    return static_cast<int>(BOUNDS(obj_typ, 0));
}

}  // namespace

double Collision(double n, double dx, double dy, double dz) {
    const double cx = ply_pos(n, 0) + dx;
    const double cy = ply_pos(n, 1) + dy + kBoxHeight / 2;
    const double cz = ply_pos(n, 2) + dz;
    for (int i = 0; i < ObjectCount(); ++i) {
        if (IsWater(i)) continue;
        PlaceObject(i);
        if (X_COLLISIONAABB(obj_typ(i, 0), 0, cx, cy, cz, kBoxWidth, kBoxHeight) != 0) return 1;
    }
    return 0;
}

double OnGround(double n) {
    return Collision(n, 0, -0.2, 0);
}

// Lifts the player by the smallest amount (to the resolution) that frees its
// box, when that is below h: probes at h first, then bisects.
double StepUpToGround(double n, double h) {
    double y = 0, step = h;
    while (step > kStepResolution) {
        y += step;
        if (Collision(n, 0, y, 0) == 0) {
            y -= step;
            step *= 0.5;
            if (step < kStepResolution) {
                ply_pos(n, 1) = ply_pos(n, 1) + y;
                ply_vel(n, 1) = 0;
                return 1;
            }
        } else if (y >= h) {
            return 0;
        }
    }
    return 0;
}

// The height of the surface the player's shadow falls on: of the crossings of
// the vertical through a point one unit above the feet, the one nearest to the
// point within each solid object, the highest of those across the objects.
double FindYShadow(double n) {
    const double px = ply_pos(n, 0), py = ply_pos(n, 1) + 1, pz = ply_pos(n, 2);
    double best = 0;
    for (int i = 0; i < ObjectCount(); ++i) {
        if (IsWater(i)) continue;
        PlaceObject(i);
        const double r = X_COLLISIONRAY(obj_typ(i, 0), 0, px, py, pz, 0, 1, 0);
        if (r != 0 && (r > best || best == 0)) best = r;
    }
    return py + best;
}

// Under water: the water mesh's crossing nearest to the point lies above it.
double InWater(double x, double y, double z) {
    for (int i = 0; i < ObjectCount(); ++i) {
        if (!IsWater(i)) continue;
        PlaceObject(i);
        if (X_COLLISIONRAY(obj_typ(i, 0), 0, x, y, z, 0, 1, 0) > 0) return 1;
    }
    return 0;
}

}  // namespace __TARNEX__
