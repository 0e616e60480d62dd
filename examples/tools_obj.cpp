// The tools example: a mesh made in a modelling program (crate.obj),
// converted by the build with
//     obj2ddd -normals flat -colour 30A0E0 obj/crate.ddd crate.obj
// and shown turning under a light. Escape ends it.
#include <tarnex/tarnex.h>

using namespace __TARNEX__;

int WinMain(void* hInstance, void* hPrevInstance, char* lpCmdLine, int nShowCmd) {
    __WY_RESX = 640;
    __WY_RESY = 480;
    __g_cmdline = lpCmdLine;
    __WY_FULLSCREEN = 0;
    __WY_FRAMERATE = 60;
    __WY_DEBUG = 0;
    __WY_WANTMOUSE = 0;
    __GlobalInit(hInstance, hPrevInstance, __g_cmdline.c_str(), nShowCmd, "Tarnex: tools_obj");
    __MainGameSub_();
    __EndProgram();
    return 0;
}

namespace __TARNEX__ {

double __MainGameSub_() {
    const double crate = 0;
    // Beside the program; a missing or refused file is named in the error log.
    X_LOADOBJ("obj/crate.ddd", crate);
    double angle = 0;
    for (;;) {
        FILLRECT(0, 0, 640, 480, 0x302020);
        X_MAKE3D(0.5, 100, 45);
        X_CAMERA(0, 4, 7, 0, 1, 0);
        X_AMBIENT_LT(0, 0x404040);
        X_SPOT_LT(0, 0xFFFFFF, 4, 8, 6, 0, 0, 0, 360);
        X_ROTATION(angle, 0, 1, 0);
        X_DRAWOBJ(crate, 0);
        angle = angle + 1;
        X_MAKE2D();
        PRINT("obj/crate.ddd, converted from crate.obj by obj2ddd", 8, 8);
        SHOWSCREEN();
    }
}

}  // namespace __TARNEX__
