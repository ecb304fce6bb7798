#pragma once
// The pieces of the fast Mandelbrot fill: proofs that a point never escapes, and the fill of a
// band of rows by lanes of double precision with a bound on their distance to the 80-bit orbit.
#include <cstdint>

namespace dib {

// Whether the orbit of c is proved to stay bounded from its very first value on, by a disc
// around the attracting fixed point or 2-cycle that the 80-bit map sends into itself.
bool TrappedAtStart(long double cx, long double cy);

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
