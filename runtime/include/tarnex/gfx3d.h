// gfx3d.h — the 3D commands: meshes in the 4096 mesh slots.
//
//   X_LOADOBJ (name$, slot)   load a DDD mesh file into a slot (a file on disk,
//                             else the data archive's entry); nothing when not found
//   X_SAVEOBJ (name$, slot)   write a slot as a DDD file at a plain path
// A slot number is truncated toward zero; numbers outside 0 to 4095 make a
// command do nothing.
#pragma once

#include <tarnex/wystr.h>

namespace __TARNEX__ {

void X_LOADOBJ(const WyStr& name, double slot);
void X_SAVEOBJ(const WyStr& name, double slot);

// ---- scene, drawing, user-built meshes and collision queries
//
// Scene state (stays in force until changed; X_CAMERA resets the model transform):
//   X_MAKE3D (near, far, fov)             3D projection over the current viewport, base state
//   X_MAKE2D ()                           back to 2D drawing over the whole window
//   X_CAMERA (ex, ey, ez, tx, ty, tz)     camera at e looking at t, y up; culling off
//   X_MOVEMENT (x, y, z)                  translation of the next objects (drops rotations)
//   X_ROTATION (angle, ax, ay, az)        append a rotation (at most 16), degrees
//   X_SCALING (x, y, z)                   scale of the next objects (drops rotations)
//   X_CULLMODE (mode)                     sign of mode: 0 off, 1 clockwise front, -1 ccw front
//   X_AMBIENT_LT (light, colour)          ambient colour of OpenGL light (light % 8)
//   X_SPOT_LT (light, colour, x, y, z, dx, dy, dz, cutoff)
//                                         light >= 0: OpenGL light (light & 7); cutoff 0 off,
//                                         360 point, 180 directional, else spot;
//                                         light -1: DOT3 scene light, other negatives: cel
//                                         shading; cutoff 0 switches the scene light off
//   X_SETTEXTURE (texture, second)        bind sprite slots for 3D drawing (-1: none)
//   X_MIPMAPPING (mode)                   texture variant of X_SETTEXTURE (until SHOWSCREEN)
//   X_AUTONORMALS (mode)                  normals of X_OBJEND: 1 per vertex, 2 welded
//                                         (the mode is taken modulo 3; anything but 2 as 1)
//   X_SPRITE (sprite, x, y, z, scale)     camera-facing sprite standing on (x, y, z)
//   X_WORLD2SCREEN (x, y, z, sx, sy, sz)  window position and depth of a point
//   X_DRAWAXES (x, y, z)                  three labelled axes, 100 units long
// Drawing:
//   X_DRAWOBJ (slot, frame)               one frame (nothing beyond the last frame)
//   X_DRAWANIM (slot, from, to, time, phase)
//                                         blend: phase 0 weight time of from; phase 1
//                                         time 0..1 runs through the key frames from..to
// User-built meshes (one strip per group):
//   X_OBJSTART (slot)                     starts building a mesh in the slot
//   X_OBJADDVERTEX (x, y, z, u, v, colour)  the strip's next vertex
//   X_OBJNEWGROUP ()                      starts the next strip
//   X_OBJEND ()                           ends the mesh, normals as X_AUTONORMALS says
// Collision queries (against one frame, placed by the current model transform):
//   X_COLLISIONAABB (slot, frame, x, y, z, width, height)   1 when the box overlaps
//   X_COLLISION (slot, frame, radius, x, y, z)              1 when the sphere touches
//   X_COLLISIONRAY (slot, frame, x, y, z, dx, dy, dz)       signed distance of the nearest
//                                                           crossing of the line, 0 for none
//   BOXCOLL (result, x1, y1, w1, h1, x2, y2, w2, h2)        result 1 when rectangles overlap
// A slot outside 0 to 4095 does nothing and answers no hit.

void X_MAKE3D(double nearClip, double farClip, double fov);
void X_MAKE2D();
void X_CAMERA(double ex, double ey, double ez, double tx, double ty, double tz);
void X_MOVEMENT(double x, double y, double z);
void X_ROTATION(double angle, double x, double y, double z);
void X_SCALING(double x, double y, double z);
void X_CULLMODE(double mode);
void X_AMBIENT_LT(double light, double colour);
void X_SPOT_LT(double light, double colour, double x, double y, double z, double dx, double dy,
               double dz, double cutoff);
void X_SETTEXTURE(double texture, double second);
void X_MIPMAPPING(double mode);
void X_AUTONORMALS(double mode);
void X_SPRITE(double sprite, double x, double y, double z, double scale);
void X_WORLD2SCREEN(double x, double y, double z, double& sx, double& sy, double& sz);
void X_DRAWAXES(double x, double y, double z);

void X_DRAWOBJ(double slot, double frame);
void X_DRAWANIM(double slot, double from, double to, double time, double phase);

void X_OBJSTART(double slot);
void X_OBJADDVERTEX(double x, double y, double z, double u, double v, double colour);
void X_OBJNEWGROUP();
void X_OBJEND();

double X_COLLISIONAABB(double slot, double frame, double x, double y, double z, double width,
                       double height);
double X_COLLISION(double slot, double frame, double radius, double x, double y, double z);
double X_COLLISIONRAY(double slot, double frame, double x, double y, double z, double dx, double dy,
                      double dz);
void BOXCOLL(double& result, double x1, double y1, double w1, double h1, double x2, double y2,
             double w2, double h2);

}  // namespace __TARNEX__
