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

#include "mandel/MandelFillParts.h"

namespace dib {

namespace {

constexpr int kIterations = 100;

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

// Whether a disc of radius r around p, with |p| <= P and |q| <= Q, is mapped into itself by two
// steps, with margin, and keeps both steps' values inside |z| < 1.9:
//   |f(f(z)) - p| <= |z - p| (2|p| + r) (2|q| + 2|p| r + r^2),  |f(z) - q| <= r (2|p| + r).
bool BulbTraps(double P, double Q, double r) {
    const double growth = (2 * P + r) * (2 * Q + 2 * P * r + r * r);
    return growth <= 1.0 - kMargin && P + r < 1.9 && Q + r * (2 * P + r) < 1.9;
}

// Nearly the largest radius (to within 1/1024) of a trap around p, or -1.
double BulbTrapRadius(TPoint p, TPoint q) {
    const double P = Abs(p) + kSlack, Q = Abs(q) + kSlack;
    if (!BulbTraps(P, Q, 0)) return -1;
    double inside = 0, outside = 1;
    for (int i = 0; i < 10; ++i) {
        const double middle = (inside + outside) / 2;
        (BulbTraps(P, Q, middle) ? inside : outside) = middle;
    }
    return inside;
}

}  // namespace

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
            // |f(z) - z*| = |z - z*| |z + z*| <= r (multiplier + r): a contraction of the disc.
            a.fixedTrap = 1.0 - kMargin - a.multiplier;
        }
    }
    // 2-cycle: z^2 + z + c + 1 = 0, attracting when |4(c + 1)| < 1.
    const double vx = cx + 1;
    if (vx * vx + cy * cy < 1.0 / 16) {
        const TPoint t = Sqrt({-3 - 4 * cx, -4 * cy});
        a.bulb = true;
        a.p = {(-1 + t.re) / 2, t.im / 2};
        a.q = {(-1 - t.re) / 2, -t.im / 2};
        a.pTrap = BulbTrapRadius(a.p, a.q);
        a.qTrap = BulbTrapRadius(a.q, a.p);
        a.bulb = a.pTrap >= 0 || a.qTrap >= 0;
    }
    return a;
}

namespace {

double Distance(double zr, double zi, TPoint w) {
    return Abs({zr - w.re, zi - w.im});
}

// Whether the orbit at z is proved never to reach |z|^2 >= 4 again.
bool Trapped(double zr, double zi, const TAttractors& a) {
    auto within = [&](TPoint centre, double radius) {
        return radius >= 0 && Distance(zr, zi, centre) + kSlack <= radius;
    };
    return within(a.fixed, a.fixedTrap) || within(a.p, a.pTrap) || within(a.q, a.qTrap);
}

}  // namespace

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
