// The lanes for processors with AVX2 and FMA: four points per register.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "mandel/DIB.h"
#include "mandel/MandelFillParts.h"

// Only the lanes take the instruction set: the library's inline functions included above stay
// as every processor runs them.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC target("avx2,fma")
#endif

namespace dib {

namespace {

constexpr int kWidth = 4;
using V = __m256d;
using M = __m256d;  // all ones where true

inline V Set(double x) {
    return _mm256_set1_pd(x);
}
inline V Load(const double* p) {
    return _mm256_loadu_pd(p);
}
inline void Store(double* p, V v) {
    _mm256_storeu_pd(p, v);
}
inline V Fma(V a, V b, V c) {
    return _mm256_fmadd_pd(a, b, c);
}
inline V Abs(V a) {
    return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a);
}
inline V Sqrt(V a) {
    return _mm256_sqrt_pd(a);
}
inline V Min(V a, V b) {
    return _mm256_min_pd(a, b);
}
inline M Gt(V a, V b) {
    return _mm256_cmp_pd(a, b, _CMP_GT_OQ);
}
inline M NotGt(V a, V b) {
    return _mm256_cmp_pd(a, b, _CMP_NGT_UQ);
}
inline M And(M a, M b) {
    return _mm256_and_pd(a, b);
}
inline M Or(M a, M b) {
    return _mm256_or_pd(a, b);
}
inline M AndNot(M a, M b) {
    return _mm256_andnot_pd(b, a);
}
inline M All() {
    return _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
}
inline M None() {
    return _mm256_setzero_pd();
}
inline unsigned Bits(M m) {
    return unsigned(_mm256_movemask_pd(m));
}
inline bool Any(M m) {
    return !_mm256_testz_pd(m, m);
}
inline V Select(M m, V yes, V no) {
    return _mm256_blendv_pd(no, yes, m);
}
// (m2 / s + s) / 2 with s the power of two 2^floor((e + 1) / 2), e the exponent of m2.
inline V SqrtBound(V m2) {
    const __m256i halfExponent = _mm256_and_si256(_mm256_srli_epi64(_mm256_castpd_si256(m2), 1),
                                                  _mm256_set1_epi64x(0x3FF0000000000000));
    const __m256i halfS = _mm256_add_epi64(halfExponent, _mm256_set1_epi64x(int64_t(511) << 52));
    const __m256i halfInverseS = _mm256_sub_epi64(_mm256_set1_epi64x(int64_t(2044) << 52), halfS);
    return _mm256_fmadd_pd(m2, _mm256_castsi256_pd(halfInverseS), _mm256_castsi256_pd(halfS));
}

}  // namespace

}  // namespace dib

#define LANES_FILL FillRowsAvx2
#define LANES_TRAPS TrapsAtAvx2
#define LANES_GROUPS 2
#include "mandel/MandelLanes.inc"
#if defined(__clang__)
#pragma clang attribute pop
#endif
