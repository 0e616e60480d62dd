// Numeric commands and the run-time's ISAAC random generator.
#include <tarnex/mathcmds.h>

#include <cmath>
#include <initializer_list>

namespace __TARNEX__ {

// Wraps the C library's maths for angles in degrees, takes remainders on 32-bit integers and draws
// random numbers. The random side works on one shared state, __g_ctx: Hksrand fills its memory
// table from a seed, Isaac advances it by one generation, and Hkrand and RND take their numbers
// from it. Seeding twice or drawing in a different order therefore changes what later callers get.
randctx __g_ctx;  // zero before seeding

double SIN(double x) {
    return std::sin(x / kDegreesPerRadian);
}
double COS(double x) {
    return std::cos(x / kDegreesPerRadian);
}
double TAN(double x) {
    return std::tan(x / kDegreesPerRadian);
}
// The C library's atan2 takes both signs into account, so the result covers the full circle:
// ATAN(1, -1) is 135, not -45.
double ATAN(double y, double x) {
    return std::atan2(y, x) * kDegreesPerRadian;
}
// Arguments beyond -1 and 1, such as 1.0000001 from rounding, give the end angle instead of NaN.
double ASIN(double x) {
    if (x >= 1) return 90;
    if (x <= -1) return -90;
    return std::asin(x) * kDegreesPerRadian;
}
double ACOS(double x) {
    if (x >= 1) return 0;
    if (x <= -1) return 180;
    return std::acos(x) * kDegreesPerRadian;
}
double SQR(double x) {
    return std::sqrt(x);
}
double POW(double x, double y) {
    return std::pow(x, y);
}
double ABS(double x) {
    return x < 0 ? -x : x;
}

namespace {

// Truncation toward zero to a 32-bit integer; values outside the range wrap
// as their low 32 bits (NaN gives 0), so no conversion is undefined.
std::int32_t TruncInt32(double v) {
    if (!std::isfinite(v)) return 0;
    double t = std::trunc(v);
    if (t >= -2147483648.0 && t <= 2147483647.0) return static_cast<std::int32_t>(t);
    double m = std::fmod(t, 4294967296.0);
    // fmod keeps the sign of its dividend, so a negative remainder is moved up first: -2147483649
    // becomes 2147483647.
    if (m < 0) m += 4294967296.0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(m));
}

}  // namespace

// Both operands are truncated before dividing and the result takes the sign of a: MOD(7.9, 2.5) is
// 7 % 2 = 1, MOD(-7, 3) is -1. A divisor that truncates to 0 gives 0.
double MOD(double a, double b) {
    std::int32_t d = TruncInt32(b);
    if (d == 0) return 0;
    std::int32_t n = TruncInt32(a);
    if (d == -1) return 0;  // INT_MIN % -1 traps; the remainder is 0 anyway
    return double(n % d);
}

// ---------------------------------------------------------------- ISAAC

namespace {

using ub4 = std::uint32_t;

inline void Mix(ub4& a, ub4& b, ub4& c, ub4& d, ub4& e, ub4& f, ub4& g, ub4& h) {
    a ^= b << 11;
    d += a;
    b += c;
    b ^= c >> 2;
    e += b;
    c += d;
    c ^= d << 8;
    f += c;
    d += e;
    d ^= e >> 16;
    g += d;
    e += f;
    e ^= f << 10;
    h += e;
    f += g;
    f ^= g >> 4;
    a += f;
    g += h;
    g ^= h << 8;
    b += g;
    h += a;
    h ^= a >> 9;
    c += h;
    a += b;
}

// The mask keeps the index inside the table whatever x holds.
inline ub4 Ind(const ub4* mm, ub4 x) {
    return mm[(x >> 2) & (RANDSIZ - 1)];
}

// One generation step: 256 new results and memory words.
void Isaac(randctx* ctx) {
    ub4* mm = ctx->randmem;
    ub4* r = ctx->randrsl;
    ub4 a = ctx->randa;
    ub4 b = ctx->randb + (++ctx->randc);
    ub4 x, y;
    auto step = [&](ub4 mixed, ub4*& m, ub4*& m2) {
        // The old word is saved because its slot is overwritten before the result that adds it is
        // made.
        x = *m;
        a = mixed + *(m2++);
        *(m++) = y = Ind(mm, x) + a + b;
        *(r++) = b = Ind(mm, y >> RANDSIZL) + x;
    };
    ub4* m = mm;
    ub4* m2 = mm + RANDSIZ / 2;
    ub4* mend = m2;
    while (m < mend) {
        step(a ^ (a << 13), m, m2);
        step(a ^ (a >> 6), m, m2);
        step(a ^ (a << 2), m, m2);
        step(a ^ (a >> 16), m, m2);
    }
    // m goes on into the second half while m2 starts again at the front, so this half is mixed
    // with words already renewed above.
    m2 = mm;
    while (m2 < mend) {
        step(a ^ (a << 13), m, m2);
        step(a ^ (a >> 6), m, m2);
        step(a ^ (a << 2), m, m2);
        step(a ^ (a >> 16), m, m2);
    }
    ctx->randb = b;
    ctx->randa = a;
}

}  // namespace

void Hksrand(std::uint32_t seed) {
    randctx* ctx = &__g_ctx;
    ctx->randa = ctx->randb = ctx->randc = 0;
    ub4 a, b, c, d, e, f, g, h;
    a = b = c = d = e = f = g = h = 0x9E3779B9u;
    ub4* m = ctx->randmem;
    ub4* r = ctx->randrsl;
    auto store = [&](ub4* w) {
        w[0] = a;
        w[1] = b;
        w[2] = c;
        w[3] = d;
        w[4] = e;
        w[5] = f;
        w[6] = g;
        w[7] = h;
    };
    for (int i = 0; i < RANDSIZ; i += 8) {
        a += seed;
        Mix(a, b, c, d, e, f, g, h);
        store(m + i);
    }
    for (int i = 0; i < 4; ++i) Mix(a, b, c, d, e, f, g, h);
    // The first pass folds in randrsl as it stands, the second the table just written, so the old
    // results count as well as the seed.
    for (const ub4* src : {static_cast<const ub4*>(r), static_cast<const ub4*>(m)}) {
        for (int i = 0; i < RANDSIZ; i += 8) {
            a += src[i];
            b += src[i + 1];
            c += src[i + 2];
            d += src[i + 3];
            e += src[i + 4];
            f += src[i + 5];
            g += src[i + 6];
            h += src[i + 7];
            Mix(a, b, c, d, e, f, g, h);
            store(m + i);
        }
    }
    Isaac(ctx);
    ctx->randcnt = RANDSIZ;
}

// Runs a whole generation for one number and returns its first result; the others are not handed
// out.
std::uint32_t Hkrand() {
    Isaac(&__g_ctx);
    return __g_ctx.randrsl[0];
}

// The upper end is included: RND(5) divides by 6 and gives 0 to 5. RND(0) gives 0 but still
// advances the generator.
double RND(double n) {
    std::uint32_t divisor = static_cast<std::uint32_t>(TruncInt32(n)) + 1u;
    std::uint32_t v = Hkrand();
    if (divisor == 0) return double(v);  // n = -1: no divisor; the raw value
    return double(v % divisor);
}

}  // namespace __TARNEX__
