// tarnex.h — everything a compiled game includes.
#pragma once

#include <tarnex/arrays.h>
#include <tarnex/basic.h>
#include <tarnex/files.h>
#include <tarnex/frame.h>
#include <tarnex/gfx2d.h>
#include <tarnex/gfx3d.h>
#include <tarnex/input.h>
#include <tarnex/mathcmds.h>
#include <tarnex/net.h>
#include <tarnex/pathfinding.h>
#include <tarnex/sound.h>
#include <tarnex/wystr.h>
