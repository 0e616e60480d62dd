// Background music: one file at a time, played once and started again by
// SHOWSCREEN when it has played out.
#include <tarnex/sound.h>

#include "core/framehooks.h"
#include "core/report.h"
#include "files/hkfilesystem.h"
#include "platform/audio.h"
#include "sound/sfxsound.h"

namespace __TARNEX__ {

namespace {
bool wnd_mp3 = false;  // a music is loaded
}  // namespace

double STOPMUSIC() {
    if (wnd_mp3) plat::MusicFree();
    wnd_mp3 = false;
    return 0;
}

double PLAYMUSIC(CyStr file) {
    STOPMUSIC();
    WyStr path = ResolveMediaFile(file.c_str());
    if (path.c_str()[0] == '\0') {
        ReportFile("PLAYMUSIC", file.c_str(), kNotFoundInMedia);
        return 3;
    }
    // A file the mixer cannot open or decode is refused like a missing one,
    // rather than reported as playing.
    if (!plat::MusicLoad(path.c_str())) {
        ReportFile("PLAYMUSIC", file.c_str(), "cannot be played");
        return 3;
    }
    wnd_mp3 = true;
    plat::MusicPlay();
    return 0;
}

void RestartFinishedMusic() {
    if (wnd_mp3 && !plat::MusicPlaying()) plat::MusicPlay();
}

namespace {
// SHOWSCREEN's music step, installed at start-up in every program that links the sound.
[[maybe_unused]] const bool kRestartMusicInstalled =
    (SetFrameHook(FrameHook::RestartMusic, &RestartFinishedMusic), true);
}  // namespace

}  // namespace __TARNEX__
