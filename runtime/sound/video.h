// video.h — how a video's picture is placed in the window.
#pragma once

namespace __TARNEX__ {

struct VideoRect {
    int x, y, w, h;
};

// The largest rectangle of the source's shape that fits the client area,
// centred: scale = the smaller of the two ratios, sizes and offsets truncated.
VideoRect FitVideo(int clientW, int clientH, int sourceW, int sourceH);

}  // namespace __TARNEX__
