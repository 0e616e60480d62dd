// pokkel3d.h — the game's records, constants, globals and functions for C++
// that drives it (the tests in tests/game): the declarations tarnexc makes
// from the game's Tarnex BASIC source (program.h, in the build folder).
//
//   pokkel3d.tbas  the project settings and the start-up
//   state.tbas     the tables and scalars, LoadObjects, LoadLevel
//   world.tbas     queries against the level: Collision, OnGround, StepUpToGround,
//                  FindYShadow, InWater
//   control.tbas   JoyPad, the player physics of one frame (PlayerControl), MainGame
//   drawing.tbas   DrawObjects (orbit camera, scene, shadow, status line), Msg
//   trace.cpp      the optional per-frame position trace (NATIVE TracePlayer)
#pragma once

#include "program.h"
