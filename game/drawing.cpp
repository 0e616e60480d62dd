// Drawing of a frame: the orbit camera from the mouse, the scene light, the
// level in an opaque and an additive pass with the players and their blob
// shadows between them, and the status line.
#include "pokkel3d.h"

namespace __TARNEX__ {

namespace {

constexpr double kMinDistance = 10, kMaxDistance = 50;
constexpr double kMaxElevation = 75;  // degrees, with the pointer at the bottom

// Draws the level objects of one pass in table order.
void DrawPass(double pass) {
    for (int i = 0; i < BOUNDS(obj_typ, 0); ++i) {
        if (obj_typ(i, 2) != pass) continue;
        X_SETTEXTURE(obj_typ(i, 1), -1);
        X_MOVEMENT(obj_pos(i, 0), obj_pos(i, 1), obj_pos(i, 2));
        X_ROTATION(obj_pos(i, 3), 0, 1, 0);
        X_DRAWOBJ(obj_typ(i, 0), 0);
    }
}

void DrawPlayers() {
    for (int i = 0; i < BOUNDS(ply_typ, 0); ++i) {
        const double row = ply_typ(i, 2);
        X_SETTEXTURE(ply_typ(i, 1), -1);
        X_MOVEMENT(ply_pos(i, 0), ply_pos(i, 1), ply_pos(i, 2));
        X_ROTATION(ply_pos(i, 4), 0, 0, 1);  // the lean, about its own front-to-back axis
        X_ROTATION(ply_pos(i, 3), 0, 1, 0);  // then the heading
        X_DRAWANIM(ply_typ(i, 0), anims(row, 0), anims(row, 1), ply_typ(i, 3), 1);
    }
}

// The blob shadows, multiplied into what lies under each player.
void DrawShadows() {
    X_SPOT_LT(-1, 0, 0, 0, 0, 0, 0, 0, 0);
    ALPHAMODE(-1);
    X_SETTEXTURE(kShadowSlot, -1);
    for (int i = 0; i < BOUNDS(ply_typ, 0); ++i) {
        X_MOVEMENT(ply_pos(i, 0), FindYShadow(i) + 0.1, ply_pos(i, 2));
        X_DRAWOBJ(kShadowSlot, 0);
    }
}

}  // namespace

double DrawObjects() {
    double mx = 0, my = 0, b1 = 0, b2 = 0;
    MOUSESTATE(mx, my, b1, b2);

    // Endless turning: a full turn back or on keeps the pointer inside the
    // window while the angle stays the same.
    if (mx > 450) SETMOUSE(mx - 360, my);
    if (mx < 100) SETMOUSE(mx + 360, my);
    my = my / screen_y * kMaxElevation;

    cam_pos(3) = cam_pos(3) - MOUSEAXIS(2) * GETTIMER() / 5;
    if (cam_pos(3) < kMinDistance) cam_pos(3) = kMinDistance;
    if (cam_pos(3) > kMaxDistance) cam_pos(3) = kMaxDistance;

    cam_pos(0) = SIN(mx) * COS(my) * cam_pos(3);
    cam_pos(2) = COS(mx) * COS(my) * cam_pos(3);
    cam_pos(1) = SIN(my) * cam_pos(3);

    const double ex = ply_pos(0, 0) + cam_pos(0);
    const double ey = ply_pos(0, 1) + cam_pos(1);
    const double ez = ply_pos(0, 2) + cam_pos(2);
    X_CAMERA(ex, ey, ez, ply_pos(0, 0), ply_pos(0, 1), ply_pos(0, 2));
    // The cel-shading scene light, at the eye.
    X_SPOT_LT(-2, 16777215, ex, ey, ez, cam_pos(0), cam_pos(1), cam_pos(2), 180);
    X_CULLMODE(1);

    for (int pass = 0; pass <= 1; ++pass) {
        ALPHAMODE(pass);  // 0 opaque, 1 additive
        DrawPass(pass);
        if (pass == 0) {
            DrawPlayers();
            DrawShadows();
        }
    }

    ALPHAMODE(0);
    X_MAKE2D();
    PRINT(FORMAT_Str(0, 1, ply_vel(0, 1)) + " - " + FORMAT_Str(0, 1, ply_typ(0, 2)), 0, 0);
    return 0;
}

double Msg(WyStr text) {
    X_MAKE2D();
    PRINT(text, 0, 0);
    SHOWSCREEN();
    MOUSEWAIT();
    return 0;
}

}  // namespace __TARNEX__
