// printfcheck.h — TARNEX_PRINTF(f, a) marks a printf-style function so that
// the compiler checks its arguments (f: the format's position, a: the first
// value's). The Windows build formats with the standard conversions (%zu,
// %td), which MinGW's plain "printf" check does not know; gnu_printf does.
#pragma once

#if defined(__MINGW32__)
#define TARNEX_PRINTF(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define TARNEX_PRINTF(f, a) __attribute__((format(printf, f, a)))
#endif
