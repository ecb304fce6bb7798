// The lanes for the instruction set the program is built for, and the choice among the lanes
// of this file's siblings by what the processor offers.
#include <cmath>
#include <cstdint>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "mandel/MandelFillParts.h"

#define LANES_FILL FillRowsBase
#if defined(__SSE2__)
#define LANES_ISA 128
#else
#define LANES_ISA 0
#endif
#include "mandel/MandelLanes.inc"
#undef LANES_FILL
#undef LANES_ISA

namespace dib {

void FillRows(const long double* Cxs, const long double* Cys, int32_t W, int32_t RowBegin,
              int32_t RowEnd, uint8_t* Bits) {
#if LANES_WIDE
    static const auto fill = __builtin_cpu_supports("avx512f") ? FillRowsAvx512
                             : __builtin_cpu_supports("avx2")  ? FillRowsAvx2
                                                               : FillRowsBase;
    fill(Cxs, Cys, W, RowBegin, RowEnd, Bits);
#else
    FillRowsBase(Cxs, Cys, W, RowBegin, RowEnd, Bits);
#endif
}

}  // namespace dib
