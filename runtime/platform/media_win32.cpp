// Video playback on Windows. No player is wired in yet: every open fails, so
// PLAYMOVIE and LOOPMOVIE report that the video could not be played.
#include "platform/media.h"

namespace plat {

bool MediaOpen(const char*) {
    return false;
}
void MediaClose() {}
bool MediaIsOpen() {
    return false;
}
bool MediaSourceSize(int*, int*) {
    return false;
}
double MediaLength() {
    return -1;
}
double MediaPosition() {
    return -1;
}
bool MediaPlay() {
    return false;
}
bool MediaSeekStart() {
    return false;
}
bool MediaAtEnd() {
    return true;
}
bool MediaRender(int, int, int, int) {
    return false;
}

}  // namespace plat
