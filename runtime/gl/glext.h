// glext.h — the ARB extension entry points, looked up by name at Init when
// the context offers "GL_ARB_multitexture". Null when not available;
// HasMultitexture and HasBufferObjects tell what may be called.
#pragma once

#include "gl/gl.h"

// After gl.h: the extension header builds on its types.
#include <GL/glext.h>

namespace __TARNEX__ {

extern PFNGLACTIVETEXTUREARBPROC glActiveTextureArb;
extern PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fArb;
extern PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureArb;
extern PFNGLGENBUFFERSARBPROC glGenBuffersArb;
extern PFNGLBINDBUFFERARBPROC glBindBufferArb;
extern PFNGLBUFFERDATAARBPROC glBufferDataArb;
extern PFNGLDELETEBUFFERSARBPROC glDeleteBuffersArb;
extern PFNGLMAPBUFFERARBPROC glMapBufferArb;
extern PFNGLUNMAPBUFFERARBPROC glUnmapBufferArb;

// Looks the nine entry points up (all null when the extension is absent).
void LoadArbEntryPoints();

// Texture units 0 and 1 can be switched and fed (server and client side).
inline bool HasMultitexture() {
    return glMultiTexCoord2fArb && glActiveTextureArb && glClientActiveTextureArb;
}
// Vertex data can go into buffer objects.
inline bool HasBufferObjects() {
    return glGenBuffersArb && glBindBufferArb && glBufferDataArb;
}

}  // namespace __TARNEX__
