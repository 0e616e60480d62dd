// A 2D example: a ball moved by the arrow keys, text, a sound when the ball
// meets an edge, and a settings file that keeps its place between runs.
// Escape (or closing the window) ends it.
//
// The picture and the sound are written by the program itself at start
// (example_support.h), so the example needs no files but the default font.
#include <tarnex/tarnex.h>

#include "example_support.h"

using namespace __TARNEX__;

namespace {

const double kBall = 0;  // sprite slot
const double kBeep = 0;  // sound slot
const int kBallSize = 32;
const char* const kSettings = "sprite2d.ini";  // line 0 runs, 1 x, 2 y

}  // namespace

// The program entry: the settings, start-up, the game, the end.
int WinMain(void* hInstance, void* hPrevInstance, char* lpCmdLine, int nShowCmd) {
    __WY_RESX = 640;
    __WY_RESY = 480;
    __g_cmdline = lpCmdLine;
    __WY_FULLSCREEN = 0;
    __WY_FRAMERATE = 60;
    __WY_DEBUG = 0;
    __WY_WANTMOUSE = 0;
    __GlobalInit(hInstance, hPrevInstance, __g_cmdline.c_str(), nShowCmd, "Tarnex: sprite2d");
    __MainGameSub_();
    __EndProgram();
    return 0;
}

namespace __TARNEX__ {

double __MainGameSub_() {
    example::WriteBall("ball.bmp", kBallSize);
    example::WriteBeep("beep.wav");
    LOADSPRITE("ball.bmp", kBall);
    LOADSOUND("beep.wav", kBeep, 2);

    // Where the ball was when the last run ended; the middle the first time.
    double runs = 0, x = 320 - kBallSize / 2, y = 240 - kBallSize / 2;
    if (DOESFILEEXIST(kSettings)) {
        GETFILE(kSettings, 0, runs);
        GETFILE(kSettings, 1, x);
        GETFILE(kSettings, 2, y);
    }
    runs = runs + 1;
    PUTFILE(kSettings, 0, runs);  // written back when the program ends

    const double speed = 4;  // pixels a frame
    for (;;) {
        FILLRECT(0, 0, 640, 480, 0x402010);     // dark blue: red + green * 256 + blue * 65536
        const double dx = KEY(205) - KEY(203);  // Right, Left
        const double dy = KEY(208) - KEY(200);  // Down, Up
        const double nx = x + dx * speed, ny = y + dy * speed;
        x = nx < 0 ? 0 : nx > 640 - kBallSize ? 640 - kBallSize : nx;
        y = ny < 0 ? 0 : ny > 480 - kBallSize ? 480 - kBallSize : ny;
        if ((dx != 0 && x != nx) || (dy != 0 && y != ny))
            PLAYSOUND(kBeep, x / 320 - 1, 0.5);  // panned to the ball's side
        PUTFILE(kSettings, 1, x);
        PUTFILE(kSettings, 2, y);

        SPRITE(kBall, x, y);
        PRINT("Arrow keys move the ball, Escape ends.", 8, 8);
        PRINT(WyStr("Run ") + runs + " - the ball stays where you leave it.", 8, 28);
        SHOWSCREEN();
    }
}

}  // namespace __TARNEX__
