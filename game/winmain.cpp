// Pokkel3D's project settings: the program entry of the compiled game.
#include <tarnex/tarnex.h>

using namespace __TARNEX__;

// Fills in the run-time's settings before __GlobalInit, puts the pointer and error values at their
// start after it, then runs __MainGameSub_ and ends the program once that returns.
int WinMain(void* hInstance, void* hPrevInstance, char* lpCmdLine, int nShowCmd) {
    __WY_RESX = 640;
    __WY_RESY = 480;
    __g_cmdline = lpCmdLine;
    __WY_FULLSCREEN = 0;
    __WY_FRAMERATE = -1;
    __WY_DEBUG = 0;
    __WY_WANTMOUSE = 1;
    __GlobalInit(hInstance, hPrevInstance, __g_cmdline.c_str(), nShowCmd, "Pokkel3D");
    __g_my = __g_mx = 100;
    __g_errorline = __g_error = __g_debugline = 0;
    __MainGameSub_();
    __EndProgram();
    return 0;
}
