// The lanes built for processors with AVX2; chosen at run time.
#include <cmath>
#include <cstdint>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "mandel/MandelFillParts.h"

#pragma GCC target("avx2")
#define LANES_ISA 256
#define LANES_FILL FillRowsAvx2
#include "mandel/MandelLanes.inc"
