// The smallest game: the project settings, one frame with a line of text, the end.
#include <tarnex/tarnex.h>

using namespace __TARNEX__;

int WinMain(void* hInstance, void* hPrevInstance, char* lpCmdLine, int nShowCmd) {
    __WY_RESX = 320;
    __WY_RESY = 240;
    __g_cmdline = lpCmdLine;
    __WY_FRAMERATE = 60;
    __GlobalInit(hInstance, hPrevInstance, __g_cmdline.c_str(), nShowCmd, "consumer");
    __MainGameSub_();
    __EndProgram();
    return 0;
}

namespace __TARNEX__ {

double __MainGameSub_() {
    PRINT("installed", 10, 10);
    SHOWSCREEN();
    return 0;
}

}  // namespace __TARNEX__
