// INPUT: a line editor over the current picture, one key read per frame.
#include <tarnex/gfx2d.h>
#include <tarnex/input.h>

#include <cstring>

#include "gfx2d/opengliridel.h"
#include "input/dxinput.h"

namespace __TARNEX__ {

namespace {

constexpr int kInputSurface = 3;  // holds the picture the line is typed over
constexpr int kBlinkFrames = 20;  // frames without a key between cursor blinks

// Edits text until Return; the picture under it is grabbed once and drawn
// again under every frame.
void EditLine(WyStr& text, double x, double y) {
    Iridel.GrabSurface(kInputSurface);
    Iridel.PasteSurface(kInputSurface);
    PRINT(text, x, y);
    SHOWSCREEN();
    int idle = 0;
    bool cursor = false;
    for (;;) {
        int c = pDXin->GetKeyChar();
        if (c == 0) {
            if (++idle > kBlinkFrames) {
                idle = 0;
                cursor = !cursor;
            }
        } else if (c == 10) {
            Iridel.FreeSurface(kInputSurface);
            return;
        } else if (c == 8) {
            int n = static_cast<int>(std::strlen(text.c_str()));
            if (n > 0) text.Left(n - 1);
        } else {
            char ch[2] = {static_cast<char>(c), '\0'};
            text += ch;  // a full string stays as it is
        }
        Iridel.PasteSurface(kInputSurface);
        if (cursor) {
            WyStr shown(text);
            shown += "_";
            PRINT(shown, x, y);
        } else {
            PRINT(text, x, y);
        }
        SHOWSCREEN();
    }
}

}  // namespace

void INPUT(WyStr& text, double x, double y) {
    if (!pDXin) return;  // no keyboard could ever end the edit
    EditLine(text, x, y);
}

void INPUT(double& number, double x, double y) {
    if (!pDXin) return;
    WyStr text;
    EditLine(text, x, y);
    number = text.Number();
}

}  // namespace __TARNEX__
