// Player control and the frame loop: keys to pad axes, gravity, friction and
// water drag, the axis-by-axis move with stepping and landing, the animation.
#include "pokkel3d.h"

namespace __TARNEX__ {

namespace {

// DirectInput key numbers of the game's keys.
constexpr double kKeyLeft = 203, kKeyRight = 205, kKeyUp = 200, kKeyDown = 208;
constexpr double kKeyJump = 29;  // left Ctrl

constexpr double kSkyColour = 16744576;  // red 128, green 128, blue 255

enum Animation { kStanding = 0, kWalking = 1, kJumping = 2, kSwimming = 3, kFalling = 4 };

// What one frame of the physics knows from its start.
struct FrameStart {
    double dtime;
    double oldx, oldy, oldz;
    double on_ground;  // a jump clears it
    double in_water;
    double joy_force;
};

// Jump from the ground; in water the key works every frame (swimming up).
// A jump cut short is heavier while still rising without the key. Returns
// the gravity of this frame.
double Jump(FrameStart& f, double jump) {
    double grav = kGravity;
    if (ply_vel(0, 1) > 0 && f.on_ground == 0 && jump == 0) grav = kShortJumpGravity;
    if (jump != 0 && (f.on_ground != 0 || f.in_water != 0)) {
        ply_vel(0, 1) = g_max_jump_vel;
        f.on_ground = 0;
    }
    return grav;
}

// Gravity, water drag and the steering force on the velocity; the heading
// follows the horizontal velocity.
void Accelerate(const FrameStart& f, double grav) {
    if (f.on_ground == 0)
        ply_vel(0, 1) = ply_vel(0, 1) - grav * f.dtime;
    else if (ply_vel(0, 1) < 0)
        ply_vel(0, 1) = 0;

    c_friction = kFriction;
    if (f.in_water != 0) {
        c_water = kWaterDrag;
        ply_vel(0, 1) =
            ply_vel(0, 1) + (f.joy_force * COS(ang) - c_water * ply_vel(0, 1)) * f.dtime;
    } else {
        c_water = 0;
    }
    const double drag = c_water + c_friction;
    ply_vel(0, 0) = ply_vel(0, 0) + (f.joy_force * SIN(ang) - drag * ply_vel(0, 0)) * f.dtime;
    ply_vel(0, 2) = ply_vel(0, 2) + (f.joy_force * COS(ang) - drag * ply_vel(0, 2)) * f.dtime;

    if (ply_vel(0, 0) != 0 || ply_vel(0, 2) != 0)
        ply_pos(0, 3) = ATAN(ply_vel(0, 0), ply_vel(0, 2));
}

// The animation clock, then the animation: the first rule that applies,
// standing otherwise.
void Animate(const FrameStart& f) {
    g_anim = g_anim + f.dtime * 0.5;
    if (g_anim > 1) g_anim = g_anim - 1;

    ply_typ(0, 2) = kStanding;
    ply_typ(0, 3) = 0;
    ply_pos(0, 4) = 0;
    if (f.in_water != 0) {
        ply_typ(0, 2) = kSwimming;
        ply_typ(0, 3) = g_anim;
    } else if (ply_vel(0, 1) > 0.1) {
        double t = 2 - 2 * ply_vel(0, 1) / g_max_jump_vel;
        if (t > 1) t = 1;
        ply_typ(0, 2) = kJumping;
        ply_typ(0, 3) = t;
    } else if (ply_vel(0, 1) < -4 && f.on_ground == 0) {
        double t = 2 * g_anim;
        if (t > 1) t = 2 - t;
        ply_typ(0, 2) = kFalling;
        ply_typ(0, 3) = t;
    } else if (f.joy_force > 0) {
        ply_typ(0, 2) = kWalking;
        ply_typ(0, 3) = g_anim;
        ply_pos(0, 4) = SIN(ply_pos(0, 3) - ang) * 35;  // bank into the turn
    }
}

// Horizontal move: along z, then along x. A wall the player cannot step onto
// stops the frame's whole horizontal motion.
void MoveHorizontally(const FrameStart& f) {
    for (int xz_mode = 0; xz_mode <= 1; ++xz_mode) {
        const int axis = xz_mode == 0 ? 2 : 0;
        dist = f.dtime * ply_vel(0, axis) * kHorizontalScale;
        ply_pos(0, axis) = ply_pos(0, axis) + dist;
        if (Collision(0, 0, 0, 0) == 0) continue;
        if (ply_vel(0, 1) == 0) {
            // A player on the ground still overlaps it by a little after
            // every step up, so the box collides here whenever it stands. A
            // move too small for the step search (none at all, or the crumb of
            // a direction along a world axis) stops on this axis alone; it
            // must not cancel the motion along the other one.
            if (ABS(dist) * kStepUpFactor <= kStepResolution) {
                ply_pos(0, axis) = ply_pos(0, axis) - dist;
                ply_vel(0, axis) = 0;
                continue;
            }
            if (StepUpToGround(0, ABS(dist) * kStepUpFactor) != 0) continue;
        }
        ply_vel(0, 0) = 0;
        ply_vel(0, 2) = 0;
        ply_pos(0, 0) = f.oldx;
        ply_pos(0, 2) = f.oldz;
    }
}

// Falling, landing on what was met (onto it when the fall reached into it).
void Fall(const FrameStart& f) {
    if (ply_vel(0, 1) >= 0) return;
    if (ply_vel(0, 1) < kTerminalFall) ply_vel(0, 1) = kTerminalFall;
    dist = f.dtime * ply_vel(0, 1);
    ply_pos(0, 1) = ply_pos(0, 1) + dist;
    if (Collision(0, 0, 0, 0) != 0) {
        if (StepUpToGround(0, ABS(dist)) == 0) ply_pos(0, 1) = f.oldy;
        ply_vel(0, 1) = 0;
    }
}

// Rising: the head stops at a ceiling; leaving the water gives a leap.
void Rise(const FrameStart& f) {
    if (ply_vel(0, 1) <= 0) return;
    ply_pos(0, 1) = ply_pos(0, 1) + f.dtime * ply_vel(0, 1);
    if (Collision(0, 0, 0.2, 0) != 0) {
        ply_pos(0, 1) = f.oldy;
        ply_vel(0, 1) = 0;
    } else if (f.in_water != 0 &&
               InWater(ply_pos(0, 0), ply_pos(0, 1) + kChestHeight, ply_pos(0, 2)) == 0) {
        ply_vel(0, 1) = g_max_jump_vel * kWaterLeap;
    }
}

}  // namespace

double JoyPad(double axis) {
    if (axis == 0) {
        if (KEY(kKeyLeft) != 0) return -1;
        if (KEY(kKeyRight) != 0) return 1;
    } else if (axis == 1) {
        if (KEY(kKeyUp) != 0) return -1;
        if (KEY(kKeyDown) != 0) return 1;
    } else if (axis == 2) {
        if (KEY(kKeyJump) != 0) return 1;
    }
    return 0;
}

double PlayerControl(double ms, double joy_x, double joy_y, double jump) {
    FrameStart f;
    f.dtime = ms / 600;
    if (f.dtime > kMaxDtime) f.dtime = kMaxDtime;
    f.oldx = ply_pos(0, 0);
    f.oldy = ply_pos(0, 1);
    f.oldz = ply_pos(0, 2);
    f.on_ground = OnGround(0);
    f.in_water = InWater(ply_pos(0, 0), ply_pos(0, 1) + kChestHeight, ply_pos(0, 2));

    const double grav = Jump(f, jump);
    // Steering is relative to the camera's compass direction from the player.
    ang = ATAN(cam_pos(0), cam_pos(2)) + ATAN(joy_x, joy_y);
    f.joy_force = SQR(joy_x * joy_x + joy_y * joy_y) * kJoyForce;

    Accelerate(f, grav);
    Animate(f);
    MoveHorizontally(f);
    Fall(f);
    // Fall and Rise each act only on their sign of the vertical velocity;
    // a landing leaves it 0, so at most one of them moves the player.
    Rise(f);
    return 0;
}

double MainGame() {
    for (;;) {
        FILLRECT(0, 0, screen_x, screen_y, kSkyColour);
        // A defined camera and model transform for the world queries; the
        // frame is drawn with the orbit camera of DrawObjects.
        X_MAKE3D(0.1, 100, 45);
        X_CAMERA(0, 0, 0, 1, 1, 1);
        PlayerControl(GETTIMER(), JoyPad(0), JoyPad(1), JoyPad(2));
        TracePlayer();
        DrawObjects();
        SHOWSCREEN();
    }
    return 0;
}

}  // namespace __TARNEX__
