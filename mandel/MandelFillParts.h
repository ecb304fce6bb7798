#pragma once
// The pieces of the fast Mandelbrot fill: proofs that a point never escapes, and the fill of a
// band of rows by lanes of double precision with a bound on their distance to the 80-bit orbit.
#include <cstdint>

namespace dib {

// Room for what the computed centres, radii and distances of the traps may be off by.
constexpr double kSlack = 1e-9;
// How far inside the contraction limit a trap must stay to absorb the rounding of each step.
constexpr double kMargin = 1e-6;

// A complex number as two parts; the library's complex functions are slow for this use.
struct TPoint {
    double re, im;
};

// The attracting fixed point and 2-cycle of z -> z^2 + c, where c has them, and the radius of
// the disc around each that is a trap: the 80-bit map sends it into itself with room to spare,
// so an orbit inside it never escapes (-1: no trap).
struct TAttractors {
    bool cardioid = false;
    TPoint fixed{};         // the fixed point
    double multiplier = 0;  // |derivative| at the fixed point, rounded up
    double fixedTrap = -1;
    bool bulb = false;
    TPoint p{}, q{};  // the two points of the 2-cycle
    double pTrap = -1, qTrap = -1;
};

TAttractors FindAttractors(double cx, double cy);

// The value of one point: the 80-bit loop itself, stopped early only when a trap proves 110.
uint8_t ExactPoint(long double cx, long double cy);

// Fills rows [RowBegin, RowEnd) of a W-wide picture, each byte as the 80-bit loop gives it.
void FillRows(const long double* Cxs, const long double* Cys, int32_t W, int32_t RowBegin,
              int32_t RowEnd, uint8_t* Bits);

// The same, built for one instruction set each; FillRows picks the best the processor has.
void FillRowsBase(const long double* Cxs, const long double* Cys, int32_t W, int32_t RowBegin,
                  int32_t RowEnd, uint8_t* Bits);
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define LANES_WIDE 1
void FillRowsAvx2(const long double* Cxs, const long double* Cys, int32_t W, int32_t RowBegin,
                  int32_t RowEnd, uint8_t* Bits);
void FillRowsAvx512(const long double* Cxs, const long double* Cys, int32_t W, int32_t RowBegin,
                    int32_t RowEnd, uint8_t* Bits);
#else
#define LANES_WIDE 0
#endif

}  // namespace dib
