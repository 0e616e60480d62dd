// A 2D example: a ball moved by the arrow keys, text, a sound when the ball
// meets an edge, and a settings file that keeps its place between runs.
// Escape (or closing the window) ends it.
//
// The picture and the sound are written by the program itself at start, so
// the example needs no files but the default font beside it.
#include <tarnex/tarnex.h>

#include <cmath>
#include <cstdint>
#include <fstream>

using namespace __TARNEX__;

namespace {

const double kBall = 0;  // sprite slot
const double kBeep = 0;  // sound slot
const int kBallSize = 32;
const char* const kSettings = "sprite2d.ini";  // line 0 runs, 1 x, 2 y

void Put16(std::ofstream& out, std::uint16_t v) {
    out.put(static_cast<char>(v & 0xFF)).put(static_cast<char>(v >> 8));
}
void Put32(std::ofstream& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

// A 24-bit BMP of a yellow ball; the corners hold the transparent colour
// (red 255, green 0, blue 128), which LOADSPRITE leaves out.
void WriteBall(const char* file) {
    std::ofstream out(file, std::ios::binary);
    const int rowBytes = kBallSize * 3;  // a multiple of 4 already
    out << "BM";
    Put32(out, 54 + rowBytes * kBallSize);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, kBallSize);
    Put32(out, kBallSize);  // positive: the bottom row first
    Put16(out, 1);
    Put16(out, 24);
    for (int i = 0; i < 6; ++i) Put32(out, 0);
    const double r = kBallSize / 2.0;
    for (int y = 0; y < kBallSize; ++y)
        for (int x = 0; x < kBallSize; ++x) {
            const double dx = x + 0.5 - r, dy = y + 0.5 - r;
            const bool inside = dx * dx + dy * dy < r * r;
            out.put(static_cast<char>(inside ? 0x20 : 0x80));  // blue
            out.put(static_cast<char>(inside ? 0xD0 : 0x00));  // green
            out.put(static_cast<char>(inside ? 0xF0 : 0xFF));  // red
        }
}

// A tenth of a second of an 880 Hz tone, 16-bit mono.
void WriteBeep(const char* file) {
    const int rate = 22050, samples = rate / 10;
    std::ofstream out(file, std::ios::binary);
    out << "RIFF";
    Put32(out, 36 + samples * 2);
    out << "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, rate);
    Put32(out, rate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out << "data";
    Put32(out, samples * 2);
    for (int i = 0; i < samples; ++i)
        Put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(
                       6000 * std::sin(i * 2 * 3.14159265 * 880 / rate))));
}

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
    WriteBall("ball.bmp");
    WriteBeep("beep.wav");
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
