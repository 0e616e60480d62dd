// pokkel3d.h — the game's state and functions, shared by its source files.
//
//   state.cpp     the tables and scalars below, __MainGameSub_, LoadObjects, LoadLevel
//   world.cpp     queries against the level: Collision, OnGround, StepUpToGround,
//                 FindYShadow, InWater
//   control.cpp   JoyPad, the player physics of one frame (PlayerControl), MainGame
//   drawing.cpp   DrawObjects (orbit camera, scene, shadow, status line), Msg
//   trace.cpp     the optional per-frame position trace on standard output
//
// Every number is a double, every function returns a double (0 when it has
// nothing to say). Angles are degrees, y points up.
#pragma once

#include <tarnex/tarnex.h>

namespace __TARNEX__ {

// ---- tables (rows and columns as LoadLevel and __MainGameSub_ fill them)
extern WyIntArray obj_typ;  // object: mesh slot, sprite slot (-1 none), draw pass, water flag
extern WyIntArray obj_pos;  // object: x, y, z, turn about y
extern WyIntArray ply_typ;  // player: mesh slot, sprite slot, animation row, animation time
extern WyIntArray ply_pos;  // player: feet x, y, z, heading (about y), lean (about z)
extern WyIntArray ply_vel;  // player: velocity x, y, z
extern WyIntArray anims;    // animation: first key frame, last key frame
extern WyIntArray cam_pos;  // camera offset from the feet x, y, z; distance

// ---- scalars
extern double g_max_jump_vel;      // upward velocity of a jump
extern double screen_x, screen_y;  // screen size in pixels
extern double ang;                 // steering direction of this frame
extern double c_friction;          // ground friction
extern double c_water;             // water drag (0 out of the water)
extern double g_anim;              // shared animation clock, 0 to 1
extern double dist;                // the last movement step along one axis

// Mesh and sprite slots of the assets.
constexpr int kShadowSlot = 0;
constexpr int kPokkelSlot = 1;
constexpr int kBlockSlot = 30;
constexpr int kLevelSlot = 31;
constexpr int kWaterSlot = 32;

// The finest lift StepUpToGround resolves.
constexpr double kStepResolution = 0.005;

// ---- physics constants (the frame step dtime is milliseconds / 600)
constexpr double kJumpVelocity = 12;  // g_max_jump_vel: upward velocity of a jump
constexpr double kWaterLeap = 0.7;    // of the jump velocity, when the chest leaves the water
constexpr double kGravity = 9.81;     // velocity lost per time unit
constexpr double kShortJumpGravity = 29.43;  // while rising with the jump key released
constexpr double kMaxDtime = 0.3;            // the longest time step of a frame
constexpr double kTerminalFall = -15;        // the fastest fall
constexpr double kJoyForce = 7;              // steering force of one pad axis
constexpr double kFriction = 4;              // c_friction: ground drag
constexpr double kWaterDrag = 4;             // c_water in water
constexpr double kHorizontalScale = 4;       // a horizontal move is 4 x velocity x dtime
constexpr double kStepUpFactor = 1.3;        // a walk lifts by up to 1.3 x its step
constexpr double kChestHeight = 2.5;         // where the water test probes, above the feet
// The player's collision box: 1.5 wide in x and z, 3.5 high, bottom at the feet.
constexpr double kBoxWidth = 1.5;
constexpr double kBoxHeight = 3.5;

// ---- start-up and loading
double LoadObjects();
double LoadLevel(double n);

// ---- world queries
double Collision(double n, double dx, double dy, double dz);
double OnGround(double n);
double StepUpToGround(double n, double h);
double FindYShadow(double n);
double InWater(double x, double y, double z);

// ---- control and the frame loop
double JoyPad(double axis);
// The physics of one frame for player 0 (everything between the 3D set-up and
// the drawing): frame time in milliseconds, the three pad axes.
double PlayerControl(double ms, double joy_x, double joy_y, double jump);
double MainGame();

// ---- drawing
double DrawObjects();
double Msg(WyStr text);

// ---- trace: one "player x y z animation" line per frame on standard output
// when POKKEL3D_TRACE is set to a non-empty value other than "0".
void TracePlayer();

}  // namespace __TARNEX__
