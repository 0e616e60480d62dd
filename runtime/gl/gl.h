// The project's one OpenGL header: include this, never <GL/gl.h> directly.
// On Windows the system header wants WINGDIAPI and APIENTRY from windows.h;
// defining them here keeps windows.h out of every file that draws.
#pragma once
#if defined(_WIN32)
#ifndef APIENTRY
#define APIENTRY __stdcall
#endif
#ifndef WINGDIAPI
#define WINGDIAPI __declspec(dllimport)
#endif
#endif
#include <GL/gl.h>
#ifndef GL_BGR
#define GL_BGR 0x80E0
#endif
