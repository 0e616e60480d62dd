// Video playback on libmpv: mpv decodes, its render API draws each picture
// into a framebuffer object of the destination size, and that is copied into
// the destination rectangle of the window's back buffer.
#include "gl/gl.h"

// After gl.h: the extension header builds on its types.
#include <GL/glext.h>
#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <atomic>
#include <cstdint>

#include "platform/media.h"
#include "platform/platform.h"

namespace plat {
namespace {

// Plays one video through mpv and copies its pictures into a rectangle of the window's back
// buffer. Opening creates the player, then the render context, then loads the source and waits for
// it; closing takes these down and also cleans up after a failed open. Player, render context,
// picture target and two progress flags are globals without a lock, so calls belong on the thread
// that holds the OpenGL context. Queued events set the flags, and these, together with one of
// mpv's properties, tell whether the end was reached.
struct FboFunctions {
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer;
    PFNGLUSEPROGRAMPROC UseProgram;
    PFNGLBINDBUFFERPROC BindBuffer;
    PFNGLACTIVETEXTUREPROC ActiveTexture;
    PFNGLBINDVERTEXARRAYPROC BindVertexArray;  // may be null
};

FboFunctions gl{};
mpv_handle* g_mpv = nullptr;
mpv_render_context* g_render = nullptr;
bool g_ended = false;    // an end-of-file event arrived
bool g_seeking = false;  // a seek to the start has not finished yet
// The picture target and its size. The size is set only once the framebuffer has proved complete,
// and goes back to 0 when the target is freed.
GLuint g_fbo = 0, g_texture = 0;
int g_fboW = 0, g_fboH = 0;

// Limits the wait for one event, not the whole load: each event that arrives starts a fresh 10
// seconds.
constexpr double kLoadTimeoutSeconds = 10.0;

template <typename T>
bool Lookup(T* fn, const char* name) {
    *fn = reinterpret_cast<T>(GLGetProcAddress(name));
    return *fn != nullptr;
}

bool LoadFunctions() {
    // BlitFramebuffer doubles as the mark of a finished load, because it is looked up last in the
    // chain below. After a failure it is null, so the next call tries again.
    if (gl.BlitFramebuffer) return true;
    bool ok = Lookup(&gl.GenFramebuffers, "glGenFramebuffers") &&
              Lookup(&gl.DeleteFramebuffers, "glDeleteFramebuffers") &&
              Lookup(&gl.BindFramebuffer, "glBindFramebuffer") &&
              Lookup(&gl.FramebufferTexture2D, "glFramebufferTexture2D") &&
              Lookup(&gl.CheckFramebufferStatus, "glCheckFramebufferStatus") &&
              Lookup(&gl.UseProgram, "glUseProgram") && Lookup(&gl.BindBuffer, "glBindBuffer") &&
              Lookup(&gl.ActiveTexture, "glActiveTexture") &&
              Lookup(&gl.BlitFramebuffer, "glBlitFramebuffer");
    // Optional, so the result does not count; MediaRender tests the pointer before using it.
    Lookup(&gl.BindVertexArray, "glBindVertexArray");
    if (!ok) gl.BlitFramebuffer = nullptr;
    return ok;
}

void* ProcAddress(void*, const char* name) {
    return GLGetProcAddress(name);
}

void FreeTarget() {
    // Names that are 0 are skipped, so a half-built target can be freed too. A nonzero g_fbo
    // implies that the function pointers were loaded.
    if (g_fbo) gl.DeleteFramebuffers(1, &g_fbo);
    if (g_texture) glDeleteTextures(1, &g_texture);
    g_fbo = g_texture = 0;
    g_fboW = g_fboH = 0;
}

// The framebuffer object mpv draws into, w x h.
bool Target(int w, int h) {
    // Pictures of an unchanged size reuse the target; going from 640x480 to 800x600 frees it and
    // builds another.
    if (g_fbo && g_fboW == w && g_fboH == h) return true;
    FreeTarget();
    glGenTextures(1, &g_texture);
    glBindTexture(GL_TEXTURE_2D, g_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.GenFramebuffers(1, &g_fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, g_fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g_texture, 0);
    bool ok = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        FreeTarget();
        return false;
    }
    g_fboW = w;
    g_fboH = h;
    return true;
}

// Takes mpv's queued events into the state flags.
void DrainEvents() {
    if (!g_mpv) return;
    for (;;) {
        // A timeout of 0 returns at once, with MPV_EVENT_NONE when the queue is empty.
        mpv_event* e = mpv_wait_event(g_mpv, 0);
        if (e->event_id == MPV_EVENT_NONE) break;
        if (e->event_id == MPV_EVENT_END_FILE || e->event_id == MPV_EVENT_SHUTDOWN) g_ended = true;
        if (e->event_id == MPV_EVENT_PLAYBACK_RESTART) g_seeking = false;
    }
}

void SetOption(const char* name, const char* value) {
    mpv_set_option_string(g_mpv, name, value);
}

}  // namespace

bool MediaOpen(const char* path) {
    // The previous video is closed first, so it is gone even when the new one fails to open.
    MediaClose();
    if (!HasWindow() || !LoadFunctions()) return false;
    g_mpv = mpv_create();
    if (!g_mpv) return false;
    SetOption("config", "no");
    SetOption("terminal", "no");
    SetOption("msg-level", "all=no");
    // Sends the pictures to the render API instead of a window of mpv's own. The render context
    // below depends on it.
    SetOption("vo", "libmpv");
    SetOption("hwdec", "no");
    SetOption("gpu-hwdec-interop", "no");
    SetOption("keep-open", "yes");  // stay on the last picture at the end
    SetOption("pause", "yes");
    SetOption("osc", "no");
    SetOption("load-scripts", "no");
    SetOption("ytdl", "no");
    SetOption("input-default-bindings", "no");
    SetOption("input-vo-keyboard", "no");
    SetOption("audio-display", "no");
    if (mpv_initialize(g_mpv) < 0) {
        MediaClose();
        return false;
    }
    mpv_opengl_init_params init{&ProcAddress, nullptr};
    int advanced = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
        {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_create(&g_render, g_mpv, params) < 0) {
        // Keeps MediaClose from freeing a context that was never made.
        g_render = nullptr;
        MediaClose();
        return false;
    }
    const char* cmd[] = {"loadfile", path, nullptr};
    if (mpv_command(g_mpv, cmd) < 0) {
        MediaClose();
        return false;
    }
    for (;;) {
        mpv_event* e = mpv_wait_event(g_mpv, kLoadTimeoutSeconds);
        if (e->event_id == MPV_EVENT_FILE_LOADED) break;
        // MPV_EVENT_NONE here means that the wait timed out. Events not named in these tests are
        // passed over and the wait goes on.
        if (e->event_id == MPV_EVENT_NONE || e->event_id == MPV_EVENT_END_FILE ||
            e->event_id == MPV_EVENT_SHUTDOWN) {
            MediaClose();
            return false;
        }
    }
    g_ended = g_seeking = false;
    return true;
}

void MediaClose() {
    if (g_render) {
        // mpv requires the render context to be freed before its player is destroyed, and with the
        // OpenGL context current.
        mpv_render_context_free(g_render);
        g_render = nullptr;
    }
    if (g_fbo || g_texture) FreeTarget();
    if (g_mpv) {
        mpv_terminate_destroy(g_mpv);
        g_mpv = nullptr;
    }
    g_ended = g_seeking = false;
}

bool MediaIsOpen() {
    return g_mpv != nullptr;
}

bool MediaSourceSize(int* w, int* h) {
    *w = *h = 0;
    if (!g_mpv) return false;
    std::int64_t iw = 0, ih = 0;
    // A source without a picture has no such properties, so the call fails and both sizes stay 0.
    if (mpv_get_property(g_mpv, "width", MPV_FORMAT_INT64, &iw) < 0 ||
        mpv_get_property(g_mpv, "height", MPV_FORMAT_INT64, &ih) < 0 || iw <= 0 || ih <= 0 ||
        iw > 65535 || ih > 65535)
        return false;
    *w = static_cast<int>(iw);
    *h = static_cast<int>(ih);
    return true;
}

static double DoubleProperty(const char* name) {
    double v = -1;
    // Also covers values mpv does not have at the moment, such as the length of a source that
    // states none.
    if (!g_mpv || mpv_get_property(g_mpv, name, MPV_FORMAT_DOUBLE, &v) < 0) return -1;
    return v;
}

double MediaLength() {
    return DoubleProperty("duration");
}
double MediaPosition() {
    return DoubleProperty("time-pos");
}

bool MediaPlay() {
    if (!g_mpv) return false;
    // MediaOpen leaves the player paused, so playing is just clearing that flag.
    int no = 0;
    return mpv_set_property(g_mpv, "pause", MPV_FORMAT_FLAG, &no) >= 0;
}

bool MediaSeekStart() {
    if (!g_mpv) return false;
    const char* cmd[] = {"seek", "0", "absolute", nullptr};
    if (mpv_command(g_mpv, cmd) < 0) return false;
    g_ended = false;
    // The seek finishes after the command returns. Until its restart event is drained, eof-reached
    // may still describe the old position, so MediaAtEnd answers false meanwhile.
    g_seeking = true;
    return true;
}

bool MediaAtEnd() {
    // No video counts as ended, so a caller that waits for the end does not wait forever.
    if (!g_mpv) return true;
    DrainEvents();
    if (g_ended) return true;
    if (g_seeking) return false;
    // With keep-open, mpv halts on the last picture and sends no end-of-file event for a normal
    // end, so the property has to be asked.
    int eof = 0;
    return mpv_get_property(g_mpv, "eof-reached", MPV_FORMAT_FLAG, &eof) >= 0 && eof;
}

bool MediaRender(int x, int y, int w, int h) {
    if (!g_render || w <= 0 || h <= 0) return false;
    // Asked before any GL state is touched: without a new picture the back buffer stays as it is.
    if (!(mpv_render_context_update(g_render) & MPV_RENDER_UPDATE_FRAME)) return false;
    int cw = 0, ch = 0;
    GetWindowClientSize(&cw, &ch);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    bool drawn = false;
    if (Target(w, h)) {
        mpv_opengl_fbo fbo{static_cast<int>(g_fbo), w, h, 0};
        int flip = 1;  // rows bottom-up, as the window's buffer has them
        mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                     {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        drawn = mpv_render_context_render(g_render, params) >= 0;
        // What mpv leaves bound is not covered by the attribute stacks.
        gl.UseProgram(0);
        if (gl.BindVertexArray) gl.BindVertexArray(0);
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    if (drawn) {
        // The caller's scissor would cut both the clear and the copy, and its colour mask the
        // clear. The attribute stack brings both back afterwards.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Only the read side is bound; drawing still goes to framebuffer 0, the window.
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, g_fbo);
        // y counts from the top but GL counts from the bottom. In a window 600 high, y = 100 and h
        // = 200 fill rows 300 to 500. Source and destination are the same size, so GL_NEAREST
        // copies pixel for pixel.
        gl.BlitFramebuffer(0, 0, w, h, x, ch - y - h, x + w, ch - y, GL_COLOR_BUFFER_BIT,
                           GL_NEAREST);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glPopClientAttrib();
    glPopAttrib();
    return drawn;
}

}  // namespace plat
