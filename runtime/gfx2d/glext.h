// glext.h — the ARB extension entry points, looked up by name at Init when
// the context offers "GL_ARB_multitexture". Null when not available;
// multitexturing is available exactly when glMultiTexCoord2fArb is non-null.
#pragma once

#include "gl/gl.h"
// The extension declarations come after the GL header they build on.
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

}  // namespace __TARNEX__
