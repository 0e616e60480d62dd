// The ARB extension entry points.
#include "gl/glext.h"

#include <cstring>

#include "platform/platform.h"

namespace __TARNEX__ {

// These pointers hold the driver's ARB calls for multitexturing and buffer objects.
// LoadArbEntryPoints clears them, searches the context's extension string and, on a match, fills
// each by name through Look. It needs a current OpenGL context, and callers must test a pointer
// for null before calling through it.
PFNGLACTIVETEXTUREARBPROC glActiveTextureArb = nullptr;
PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fArb = nullptr;
PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureArb = nullptr;
PFNGLGENBUFFERSARBPROC glGenBuffersArb = nullptr;
PFNGLBINDBUFFERARBPROC glBindBufferArb = nullptr;
PFNGLBUFFERDATAARBPROC glBufferDataArb = nullptr;
PFNGLDELETEBUFFERSARBPROC glDeleteBuffersArb = nullptr;
PFNGLMAPBUFFERARBPROC glMapBufferArb = nullptr;
PFNGLUNMAPBUFFERARBPROC glUnmapBufferArb = nullptr;

namespace {

template <typename F>
void Look(F& fn, const char* name) {
    fn = reinterpret_cast<F>(plat::GLGetProcAddress(name));
}

// True when the context's extension string names ext as a whole word.
bool HasExtension(const char* ext) {
    // Without a current context glGetString returns null, which counts as not offered.
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all) return false;
    std::size_t n = std::strlen(ext);
    // strstr also matches inside longer names, so both neighbours must be a space or an end of the
    // string. A hit followed by an underscore, as in GL_ARB_multitexture_x, is passed over.
    for (const char* p = all; (p = std::strstr(p, ext)) != nullptr; p += n)
        if ((p == all || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

}  // namespace

void LoadArbEntryPoints() {
    // Clearing first keeps pointers from an earlier call from surviving when the extension is
    // absent.
    glActiveTextureArb = nullptr;
    glMultiTexCoord2fArb = nullptr;
    glClientActiveTextureArb = nullptr;
    glGenBuffersArb = nullptr;
    glBindBufferArb = nullptr;
    glBufferDataArb = nullptr;
    glDeleteBuffersArb = nullptr;
    glMapBufferArb = nullptr;
    glUnmapBufferArb = nullptr;
    if (!HasExtension("GL_ARB_multitexture")) return;
    Look(glActiveTextureArb, "glActiveTextureARB");
    Look(glMultiTexCoord2fArb, "glMultiTexCoord2fARB");
    Look(glClientActiveTextureArb, "glClientActiveTextureARB");
    Look(glGenBuffersArb, "glGenBuffersARB");
    Look(glBindBufferArb, "glBindBufferARB");
    Look(glBufferDataArb, "glBufferDataARB");
    Look(glDeleteBuffersArb, "glDeleteBuffersARB");
    Look(glMapBufferArb, "glMapBufferARB");
    Look(glUnmapBufferArb, "glUnmapBufferARB");
}

}  // namespace __TARNEX__
