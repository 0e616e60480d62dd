// The game's global state, its start-up, the asset loader and the level.
#include "pokkel3d.h"

namespace __TARNEX__ {

WyIntArray obj_typ, obj_pos, ply_typ, ply_pos, ply_vel, anims, cam_pos;

double g_max_jump_vel = 0;
double screen_x = 0, screen_y = 0;
double ang = 0;
double c_friction = 0;
double c_water = 0;
double g_anim = 0;
double dist = 0;

double __MainGameSub_() {
    g_max_jump_vel = kJumpVelocity;

    DIM(obj_typ, 0);  // LoadLevel gives the level tables their sizes
    DIM(obj_pos, 0);
    DIM(ply_typ, 1, 4);
    DIM(ply_pos, 1, 5);
    DIM(ply_vel, 1, 3);
    DIM(anims, 5, 2);

    // Key frames of the character's mesh: standing, walking, jumping,
    // swimming, falling.
    const double frames[5][2] = {{8, 8}, {0, 8}, {8, 9}, {10, 14}, {15, 16}};
    for (int row = 0; row < 5; ++row) {
        anims(row, 0) = frames[row][0];
        anims(row, 1) = frames[row][1];
    }

    DIM(cam_pos, 4);

    screen_x = screen_y = 0;
    GETSCREENSIZE(screen_x, screen_y);
    LIMITFPS(30);

    LoadObjects();
    LoadLevel(0);
    MainGame();
    return 0;
}

double LoadObjects() {
    X_LOADOBJ("obj/shadow.ddd", kShadowSlot);
    LOADSPRITE("obj/shadow.bmp", kShadowSlot);
    X_LOADOBJ("obj/pokkel.ddd", kPokkelSlot);
    LOADSPRITE("obj/pokkel.bmp", kPokkelSlot);
    X_LOADOBJ("obj/block01.ddd", kBlockSlot);
    X_LOADOBJ("obj/meadow_level.ddd", kLevelSlot);
    LOADSPRITE("obj/world01bw.bmp", kLevelSlot);
    X_LOADOBJ("obj/meadow_level_water.ddd", kWaterSlot);
    LOADSPRITE("obj/water.bmp", kWaterSlot);
    return 0;
}

// There is one level; n is not read.
double LoadLevel(double n) {
    DIM(obj_typ, 4, 4);
    DIM(obj_pos, 4, 4);

    struct Object {
        double typ[4];  // mesh, texture, pass, water
        double pos[4];  // x, y, z, turn
    };
    const Object level[4] = {
        {{kBlockSlot, -1, 0, 0}, {6, 4, 0, 0}},
        {{kBlockSlot, -1, 0, 0}, {12, 8, 0, 0}},
        {{kLevelSlot, kLevelSlot, 0, 0}, {0, 0, 0, 0}},
        {{kWaterSlot, kWaterSlot, 1, 1}, {0, 0, 0, 0}},
    };
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) {
            obj_typ(i, k) = level[i].typ[k];
            obj_pos(i, k) = level[i].pos[k];
        }

    ply_typ(0, 0) = kPokkelSlot;
    ply_typ(0, 1) = kPokkelSlot;
    ply_pos(0, 1) = 13;
    ply_pos(0, 0) = 5;
    cam_pos(0) = 15;
    cam_pos(1) = 25;
    cam_pos(2) = 15;
    return 0;
}

}  // namespace __TARNEX__
