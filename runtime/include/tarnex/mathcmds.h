// mathcmds.h — numeric commands; angles in degrees.
//
// Trigonometry, through the constant 57.2957795 degrees per radian:
//   SIN (degrees)                the sine
//   COS (degrees)                the cosine
//   TAN (degrees)                the tangent
//   ATAN (y, x)                  the angle of the point (x, y), -180 to 180
//   ASIN (x)                     the angle whose sine is x, -90 to 90 (x kept in -1..1)
//   ACOS (x)                     the angle whose cosine is x, 0 to 180 (x kept in -1..1)
// Numbers:
//   SQR (x)                      the square root
//   POW (x, y)                   x to the power y
//   ABS (x)                      the magnitude
//   MOD (a, b)                   the remainder of a / b, both truncated first; the
//                                sign of a, 0 when b is 0
//   RND (n)                      a whole number 0..n from the run-time's ISAAC generator
//   Hksrand, Hkrand              seeding and one generation step of that generator
#pragma once

#include <cstdint>

namespace __TARNEX__ {

constexpr double kDegreesPerRadian = 57.2957795;

double SIN(double degrees);
double COS(double degrees);
double TAN(double degrees);
double ATAN(double y, double x);
double ASIN(double x);
double ACOS(double x);
double SQR(double x);
double POW(double x, double y);
double ABS(double x);
double MOD(double a, double b);
double RND(double n);

// ISAAC state, 256 words (RANDSIZL 8).
constexpr int RANDSIZL = 8;
constexpr int RANDSIZ = 1 << RANDSIZL;
struct randctx {
    std::uint32_t randcnt;
    std::uint32_t randrsl[RANDSIZ];
    std::uint32_t randmem[RANDSIZ];
    std::uint32_t randa, randb, randc;
};
extern randctx __g_ctx;

void Hksrand(std::uint32_t seed);
std::uint32_t Hkrand();

}  // namespace __TARNEX__
