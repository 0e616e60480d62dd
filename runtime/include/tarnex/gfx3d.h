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

}  // namespace __TARNEX__
