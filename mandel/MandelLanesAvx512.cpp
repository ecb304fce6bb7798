// The lanes for processors with AVX512F: eight points per register, masks in mask registers.
// GCC 12's intrinsics leave the pass-through operand of unmasked operations undefined on purpose.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "mandel/DIB.h"
#include "mandel/MandelFillParts.h"

// Only the lanes take the instruction set: the library's inline functions included above stay
// as every processor runs them.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC target("avx512f")
#endif

namespace dib {

namespace {

constexpr int kWidth = 8;
using V = __m512d;
using M = __mmask8;

inline V Set(double x) {
    return _mm512_set1_pd(x);
}
inline V Load(const double* p) {
    return _mm512_loadu_pd(p);
}
inline void Store(double* p, V v) {
    _mm512_storeu_pd(p, v);
}
inline V Fma(V a, V b, V c) {
    return _mm512_fmadd_pd(a, b, c);
}
inline V Abs(V a) {
    return _mm512_abs_pd(a);
}
inline V Sqrt(V a) {
    return _mm512_sqrt_pd(a);
}
inline V Min(V a, V b) {
    return _mm512_min_pd(a, b);
}
inline M Gt(V a, V b) {
    return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ);
}
inline M NotGt(V a, V b) {
    return _mm512_cmp_pd_mask(a, b, _CMP_NGT_UQ);
}
inline M And(M a, M b) {
    return M(a & b);
}
inline M Or(M a, M b) {
    return M(a | b);
}
inline M AndNot(M a, M b) {
    return M(a & ~b);
}
inline M All() {
    return 0xFF;
}
inline M None() {
    return 0;
}
inline unsigned Bits(M m) {
    return m;
}
inline bool Any(M m) {
    return m != 0;
}
inline V Select(M m, V yes, V no) {
    return _mm512_mask_blend_pd(m, no, yes);
}
// (m2 / s + s) / 2 with s the power of two 2^floor((e + 1) / 2), e the exponent of m2.
inline V SqrtBound(V m2) {
    const __m512i halfExponent = _mm512_and_si512(_mm512_srli_epi64(_mm512_castpd_si512(m2), 1),
                                                  _mm512_set1_epi64(0x3FF0000000000000));
    const __m512i halfS = _mm512_add_epi64(halfExponent, _mm512_set1_epi64(int64_t(511) << 52));
    const __m512i halfInverseS = _mm512_sub_epi64(_mm512_set1_epi64(int64_t(2044) << 52), halfS);
    return _mm512_fmadd_pd(m2, _mm512_castsi512_pd(halfInverseS), _mm512_castsi512_pd(halfS));
}

}  // namespace

}  // namespace dib

#define LANES_FILL FillRowsAvx512
#define LANES_TRAPS TrapsAtAvx512
#define LANES_GROUPS 3
#include "mandel/MandelLanes.inc"
#if defined(__clang__)
#pragma clang attribute pop
#endif
