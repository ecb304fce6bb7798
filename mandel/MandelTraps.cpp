// Traps: where the 80-bit orbit provably never escapes.
//
// An orbit that has settled in a disc around an attracting fixed point (main cardioid) or
// period-2 cycle (the bulb left of it), where the disc is mapped into itself with room to spare
// for the rounding of each step (under 1e-17 here, against margins of 1e-9 and more), stays in
// that disc, well inside |z| < 2: none of the values still to be tested can escape, and the
// straightforward loop ends with 110. The discs are worked out in double precision: its errors
// (1e-15, or 1e-10 where a square root nears 0, which happens only where the multiplier nears 1
// and the test fails anyway) stay far below the slack of 1e-9 given to every centre and radius.
#include <cmath>

#include "MandelFillParts.h"

namespace dib {

namespace {

constexpr int kIterations = 100;

// Room for what the computed centres, radii and distances may be off by.
constexpr double kSlack = 1e-9;
// How far inside the contraction limit a disc must stay to absorb the rounding of each step.
constexpr double kMargin = 1e-6;

// A complex number as two parts; the library's complex functions are slow for this use.
struct TPoint {
    double re, im;
};

double Abs(TPoint w) {
    return std::sqrt(w.re * w.re + w.im * w.im);
}

// The principal square root, in the form that avoids cancelling.
TPoint Sqrt(TPoint w) {
    const double m = Abs(w);
    if (m == 0) return {0, 0};
    if (w.re >= 0) {
        const double re = std::sqrt((m + w.re) / 2);
        return {re, w.im / (2 * re)};
    }
    const double im = std::copysign(std::sqrt((m - w.re) / 2), w.im);
    return {w.im / (2 * im), im};
}

// The attracting fixed point and 2-cycle of z -> z^2 + c, where c has them.
struct TAttractors {
    bool cardioid = false;
    TPoint fixed{};         // the fixed point
    double multiplier = 0;  // |derivative| at the fixed point, rounded up
    bool bulb = false;
    TPoint p{}, q{};  // the two points of the 2-cycle
};

TAttractors FindAttractors(double cx, double cy) {
    TAttractors a;
    // Only points of the main cardioid have an attracting fixed point: its implicit equation
    // spares the square roots elsewhere (the proof below does not rely on it).
    const double ux = cx - 0.25, q = ux * ux + cy * cy;
    if (q * (q + ux) < 0.25 * cy * cy) {
        // Fixed point: z = (1 - sqrt(1 - 4c)) / 2, attracting when |2z| < 1.
        const TPoint s = Sqrt({1 - 4 * cx, -4 * cy});
        const TPoint mu{1 - s.re, -s.im};
        a.multiplier = Abs(mu) + kSlack;
        if (a.multiplier < 1.0 - kMargin) {
            a.cardioid = true;
            a.fixed = {mu.re / 2, mu.im / 2};
        }
    }
    // 2-cycle: z^2 + z + c + 1 = 0, attracting when |4(c + 1)| < 1.
    const double vx = cx + 1;
    if (vx * vx + cy * cy < 1.0 / 16) {
        const TPoint t = Sqrt({-3 - 4 * cx, -4 * cy});
        a.bulb = true;
        a.p = {(-1 + t.re) / 2, t.im / 2};
        a.q = {(-1 - t.re) / 2, -t.im / 2};
    }
    return a;
}

double Distance(double zr, double zi, TPoint w) {
    return Abs({zr - w.re, zi - w.im});
}

// Whether a disc around p of radius r is mapped into itself by two steps, with margin, and
// keeps both steps' values inside |z| < 1.9.
bool BulbTraps(TPoint p, TPoint q, double r) {
    const double P = Abs(p) + kSlack, Q = Abs(q) + kSlack;
    const double growth = (2 * P + r) * (2 * Q + 2 * P * r + r * r);
    return growth <= 1.0 - kMargin && P + r < 1.9 && Q + r * (2 * P + r) < 1.9;
}

// Whether the orbit at z is proved never to reach |z|^2 >= 4 again.
bool Trapped(double zr, double zi, const TAttractors& a) {
    if (a.cardioid) {
        const double r = Distance(zr, zi, a.fixed) + kSlack;
        // |f(z) - z*| = |z - z*| |z + z*| <= r (multiplier + r): a contraction of the disc.
        if (a.multiplier + r <= 1.0 - kMargin) return true;
    }
    if (a.bulb) {
        if (BulbTraps(a.p, a.q, Distance(zr, zi, a.p) + kSlack)) return true;
        if (BulbTraps(a.q, a.p, Distance(zr, zi, a.q) + kSlack)) return true;
    }
    return false;
}

}  // namespace

bool TrappedAtStart(long double cx, long double cy) {
    const TAttractors attractors = FindAttractors(double(cx), double(cy));
    return (attractors.cardioid || attractors.bulb) && Trapped(double(cx), double(cy), attractors);
}

namespace {

// Iteration counts at which a point still running is checked for a trap.
constexpr int kChecks[] = {12, 24, 40, 60, 80};

// Runs up to stopAt updates; returns false when the point escaped first.
inline bool Iterate(long double& zr, long double& zi, long double cx, long double cy,
                    int& remaining, int stopAt) {
    for (;;) {
        if (!(zr * zr + zi * zi < 4.0L)) return false;
        const long double nextZr = zr * zr - zi * zi + cx;
        zi = 2 * zr * zi + cy;
        zr = nextZr;
        if (--remaining == stopAt) return true;
    }
}

}  // namespace

uint8_t ExactPoint(long double cx, long double cy) {
    long double zr = cx, zi = cy;
    int remaining = kIterations;
    const TAttractors attractors = FindAttractors(double(cx), double(cy));
    if (attractors.cardioid || attractors.bulb) {
        for (int check : kChecks) {
            if (!Iterate(zr, zi, cx, cy, remaining, kIterations - check))
                return static_cast<uint8_t>(110 - remaining);
            if (Trapped(double(zr), double(zi), attractors)) return 110;
        }
    }
    Iterate(zr, zi, cx, cy, remaining, 0);
    return static_cast<uint8_t>(110 - remaining);
}

}  // namespace dib
