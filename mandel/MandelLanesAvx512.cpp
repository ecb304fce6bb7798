// The lanes built for processors with AVX512F; chosen at run time.
#include <cmath>
#include <cstdint>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "mandel/MandelFillParts.h"

#pragma GCC target("avx512f")
#define LANES_ISA 512
#define LANES_FILL FillRowsAvx512
#include "mandel/MandelLanes.inc"
