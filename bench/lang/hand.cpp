// hand.cpp — work.tbas by hand; compiled with the same flags as its
// compiled twin (-O2, or -O0 -g beside a development build's unit).
#include "hand.h"

using namespace __TARNEX__;

namespace hand {

double Sieve(double n) {
    WyIntArray flags;
    DIM(flags, n + 1);
    double count = 0;
    for (double i = 2; i <= n; ++i) {
        if (flags(i) == 0) {
            ++count;
            for (double j = i * i; j <= n; j += i) flags(j) = 1;
        }
    }
    return count;
}

double Grid(double w, double h) {
    WyIntArray g;
    DIM(g, w, h);
    for (double y = 0; y < h; ++y)
        for (double x = 0; x < w; ++x) g(x, y) = MOD(x * y, 13);
    double s = 0;
    for (double y = 0; y < h; ++y)
        for (double x = 0; x < w; ++x) s += g(x, y);
    return s;
}

double Crunch(double n) {
    double s = 0;
    // As written in BASIC: (s + a) - b, which C++ may not reorder.
    for (double i = 1; i <= n; ++i) s = s + SQR(i) * 0.5 - i / (i + 1);
    return s;
}

WyStr Join(double n) {
    WyStr t;
    for (double i = 1; i <= n; ++i) t += "ab";
    return t;
}

}  // namespace hand
