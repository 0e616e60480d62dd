// The optional position trace of Pokkel3D, the game's one function written in
// C++ (NATIVE in control.tbas): with POKKEL3D_TRACE set (to anything but "" or
// "0") every frame prints "player x y z animation" on standard output, so that
// a scripted run can be checked from outside.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "program.h"

namespace __TARNEX__ {

namespace {

bool TraceWanted() {
    const char* v = std::getenv("POKKEL3D_TRACE");
    return v && *v && std::strcmp(v, "0") != 0;
}

}  // namespace

double TracePlayer() {
    static const bool wanted = TraceWanted();
    if (!wanted) return 0;
    std::printf("player %.4f %.4f %.4f %d\n", ply_pos(0, 0), ply_pos(0, 1), ply_pos(0, 2),
                static_cast<int>(ply_typ(0, 2)));
    std::fflush(stdout);
    return 0;
}

}  // namespace __TARNEX__
