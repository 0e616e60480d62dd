// frame.h — the program frame: settings, error numbers, the error log, the
// entry and the end of the program.
//
//   __WY_*             the compiled game's settings, written by WinMain
//   __g_error ...      the last error number and debug positions
//   __Error, __dLn     record an error number / report the source position
//   LogLine            append one CR LF line to "ErrorLog.txt" in the temp dir
//   __GlobalInit       start-up; __EndProgram shutdown (never returns)
//   END ()             ends the program: error 0, then the shutdown
//   __WndProc_         the window procedure
// Error numbers: the named constants below.
//
// Every file a command cannot find or refuses is named in the error log with
// the reason, once per file and reason. A fatal error (arrays, DIM without
// memory, an unreadable picture for LOADBMP, BLENDSCREEN or LOADFONT) also
// prints its line on standard error and ends the program with status 1; every
// other end is status 0. After such a line, the end names the log on stderr.
// A compiled program with a source file table (basic.h) has that line start
// with its file and line, "main.tbas:62: error 9: ...", the source line under it.
#pragma once

#include <tarnex/wystr.h>

#include <cstdint>

// The program entry, written by the compiled game (its project settings).
int WinMain(void* hInstance, void* hPrevInstance, char* lpCmdLine, int nShowCmd);

namespace __TARNEX__ {

// Settings globals.
extern std::int32_t __WY_RESX, __WY_RESY, __WY_FULLSCREEN, __WY_FRAMERATE, __WY_DEBUG,
    __WY_WANTMOUSE;

extern WyStr __g_cmdline;  // the arguments after the program's name
extern void* __hWnd;       // the game window (non-null once created)
extern void* __hInstance;
extern std::int32_t __nCurFont;
extern double __g_mx, __g_my;
extern double __g_FirstTime, __g_LastTime, __g_ThisTime;
extern double __g_error, __g_errorline, __g_debugline, __g_debugfile;

// Error numbers, recorded by __Error in __g_error; a later success leaves them. Each is recorded:
// by END, and by SHOWSCREEN on Escape or left Alt + F4, before the program ends;
constexpr int kErrorEnded = 0;
// when a file is missing or not loadable (a picture or font found but unusable ends the program);
constexpr int kErrorFile = 3;
// when DIM gets no storage, a READ finds no item or one of the other kind, or a
// RESTORE names no item (the program ends), or a settings-file line is outside 0 to 255;
constexpr int kErrorRange = 7;
// when an array is used before DIM (the program ends);
constexpr int kErrorNotDimensioned = 8;
// when an array index is outside the array (the program ends).
constexpr int kErrorIndex = 9;

void __Error(double code);
void __dLn(double file, double line);
void LogLine(const char* text);
// Full path of the error log (temporary directory + "ErrorLog.txt").
WyStr ErrorLogPath();

double __GlobalInit(void* instance, void* prevInstance, const char* cmdline, int showCmd,
                    const char* title);
[[noreturn]] void __EndProgram();
[[noreturn]] double END();

// The directory of a program path: cut at the last '/' or '\\' at position 1
// or later (that separator removed); a path whose only separator is the first
// character stays whole.
WyStr ProgramDirectory(const char* programPath);

// The game's main function, written by the compiled game and called by its WinMain.
double __MainGameSub_();

}  // namespace __TARNEX__
