// PLAYMOVIE and LOOPMOVIE: a video over the whole window, holding the game
// until it ends or a key or mouse button is pressed.
#include "sound/video.h"

#include <tarnex/sound.h>

#include "core/report.h"
#include "files/hkfilesystem.h"
#include "gfx2d/opengliridel.h"
#include "input/dxinput.h"
#include "platform/media.h"
#include "platform/platform.h"

namespace __TARNEX__ {

VideoRect FitVideo(int clientW, int clientH, int sourceW, int sourceH) {
    if (clientW <= 0 || clientH <= 0 || sourceW <= 0 || sourceH <= 0)
        return {0, 0, clientW, clientH};
    double sx = double(clientW) / sourceW, sy = double(clientH) / sourceH;
    double scale = sx < sy ? sx : sy;
    int w = static_cast<int>(sourceW * scale), h = static_cast<int>(sourceH * scale);
    return {(clientW - w) / 2, (clientH - h) / 2, w, h};
}

namespace {

bool KeyOrButton() {
    return pDXin && (pDXin->AnyKey() || pDXin->AnyMouse());
}

double PlayVideo(CyStr file, bool looping) {
    WyStr path = ResolveMediaFile(file.c_str());
    const char* command = looping ? "LOOPMOVIE" : "PLAYMOVIE";
    if (path.c_str()[0] == '\0') {
        ReportFile(command, file.c_str(), kNotFoundInMedia);
        return 3;
    }
    if (!plat::MediaOpen(path.c_str())) {
        ReportFile(command, file.c_str(), "cannot be played");
        return 3;
    }

    int cw = 0, ch = 0, sw = 0, sh = 0;
    plat::GetWindowClientSize(&cw, &ch);
    VideoRect r =
        plat::MediaSourceSize(&sw, &sh) ? FitVideo(cw, ch, sw, sh) : VideoRect{0, 0, cw, ch};

    // The key or click that started the video does not end it.
    while (KeyOrButton()) Iridel.WinMessages();

    if (plat::MediaPlay()) {
        for (;;) {
            bool atEnd = plat::MediaAtEnd();
            if (atEnd && !looping) break;
            if (KeyOrButton()) break;
            Iridel.WinMessages();
            if (looping && atEnd) {
                plat::MediaSeekStart();
                plat::MediaPlay();
                continue;
            }
            if (plat::MediaRender(r.x, r.y, r.w, r.h)) {
                plat::OnFrameEnd();
                plat::SwapBuffers();
            }
            plat::Sleep(1);
        }
    }
    plat::MediaClose();
    // Playback drew with textures of its own.
    Iridel.ForgetTextureState();
    // The game draws its next frame on a cleared back buffer in 2D state.
    Iridel.Make2DViewport(0, 0, 0, 0);
    Iridel.ClearBackBuffer(true);
    return 0;
}

}  // namespace

double PLAYMOVIE(CyStr file) {
    return PlayVideo(file, false);
}
double LOOPMOVIE(CyStr file) {
    return PlayVideo(file, true);
}

}  // namespace __TARNEX__
