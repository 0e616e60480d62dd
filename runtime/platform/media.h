// media.h — video playback into the game window's OpenGL context.
//
// Implemented on libmpv's render API. One video at a time; it decodes on its
// own threads and is drawn by the caller, on the main thread, with MediaRender
// followed by the caller's buffer swap. Its sound goes to mpv's own output.
#pragma once

namespace plat {

// Opens the video at path (a file, or any source mpv accepts) paused at its
// beginning, and waits until it is loaded. False, with nothing open, when
// there is no window, mpv is missing or the source cannot be played.
bool MediaOpen(const char* path);
// Stops and closes the video; no-op when none is open.
void MediaClose();
bool MediaIsOpen();
// The picture's size in pixels; false when the source has no picture.
bool MediaSourceSize(int* w, int* h);
// Length and position in seconds; -1 when unknown.
double MediaLength();
double MediaPosition();
// Starts (or resumes) playing; false when nothing is open.
bool MediaPlay();
// Seeks back to the beginning; false when nothing is open.
bool MediaSeekStart();
// True once playback has reached the end (or the source failed); false again
// after MediaSeekStart.
bool MediaAtEnd();
// When a new picture is due, draws
// it scaled into the rectangle (x, y, w, h) of the window's back buffer (y
// counted from the top), the rest black, and returns true: the caller then
// presents the buffer. False leaves the back buffer alone. The GL state is as
// it was before, except for the colour buffer.
bool MediaRender(int x, int y, int w, int h);

}  // namespace plat
