// The lanes in plain vector types, for any processor the compiler builds for, and the choice of
// the widest build this processor runs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mandel/DIB.h"
#include "mandel/MandelFillParts.h"

// The lanes never cross a function boundary by value, so the calling convention is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace dib {

namespace {

// Two doubles fill one SSE2 register. kMaxLanes must stay a multiple of this width, since the
// column tables are padded only to kMaxLanes.
constexpr int kWidth = 2;
typedef double V __attribute__((vector_size(kWidth * sizeof(double))));
typedef int64_t M __attribute__((vector_size(kWidth * sizeof(int64_t))));
typedef uint64_t TRaw __attribute__((vector_size(kWidth * sizeof(uint64_t))));

inline V Set(double x) {
    V v;
    for (int i = 0; i < kWidth; ++i) v[i] = x;  // not V{} + x: 0 + -0 is +0
    return v;
}
inline V Load(const double* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store(double* p, V v) {
    std::memcpy(p, &v, sizeof v);
}
// Product and sum may round separately here, while the wide builds fuse them and round once, so
// the builds can differ in the last bits.
inline V Fma(V a, V b, V c) {
    return a * b + c;
}
// Clears the sign bit, which works only because Set keeps the sign of -0.0.
inline V Abs(V a) {
    return (V)((TRaw)a & ~(TRaw)Set(-0.0));
}
inline V Sqrt(V a) {
#if defined(__SSE2__)
    return (V)_mm_sqrt_pd((__m128d)a);
#else
    for (int i = 0; i < kWidth; ++i) a[i] = std::sqrt(a[i]);
    return a;
#endif
}
// If either operand is NaN the comparison is false and a comes back.
inline V Min(V a, V b) {
    return b < a ? b : a;
}
inline M Gt(V a, V b) {
    return a > b;
}
// True for NaN too, unlike a <= b.
inline M NotGt(V a, V b) {
    return ~(a > b);
}
inline M And(M a, M b) {
    return a & b;
}
inline M Or(M a, M b) {
    return a | b;
}
inline M AndNot(M a, M b) {
    return a & ~b;
}
inline M All() {
    return M{} - 1;
}
inline M None() {
    return M{};
}
inline unsigned Bits(M m) {
#if defined(__SSE2__)
    return unsigned(_mm_movemask_pd((__m128d)m));  // one instruction where there is one
#else
    // A true lane is all ones, so masking lane 1 with 2 puts its answer straight into bit 1.
    return unsigned(m[0] & 1) | unsigned(m[1] & 2);
#endif
}
inline bool Any(M m) {
    return Bits(m) != 0;
}
inline V Select(M m, V yes, V no) {
    return m ? yes : no;
}
// (m2 / s + s) / 2 with s the power of two 2^floor((e + 1) / 2), e the exponent of m2.
inline V SqrtBound(V m2) {
    // The shift halves the exponent field, and the mask drops its lowest bit and the mantissa. For
    // m2 = 3 the field 1024 becomes 512, halfS gets 1023 (1.0) and halfInverseS 1021 (0.25): 3 *
    // 0.25 + 1 = 1.75, just above the root 1.732. As a mean of s and m2 / s, the exact value is
    // never below the root.
    const TRaw halfExponent = ((TRaw)m2 >> 1) & 0x3FF0000000000000u;
    const TRaw halfS = halfExponent + (uint64_t(511) << 52);
    const TRaw halfInverseS = (uint64_t(2044) << 52) - halfS;
    return m2 * (V)halfInverseS + (V)halfS;
}

}  // namespace

}  // namespace dib

#define LANES_FILL FillRowsGeneric
#define LANES_TRAPS TrapsAtGeneric
#define LANES_GROUPS 2
#include "mandel/MandelLanes.inc"
#undef LANES_FILL
#undef LANES_TRAPS
#undef LANES_GROUPS

namespace dib {

bool LanesPathRuns(TLanesPath Path) {
    switch (Path) {
        case TLanesPath::Generic:
            return true;
#if LANES_WIDE
        case TLanesPath::Avx2:
            // Both are needed, because that build is compiled for AVX2 and FMA together.
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        case TLanesPath::Avx512:
            return __builtin_cpu_supports("avx512f");
#else
        default:
            return false;
#endif
    }
    return false;
}

TLanesPath BestLanesPath() {
    // Tried from the widest down, once: the static keeps the answer for later calls, from
    // whichever thread.
    static const TLanesPath best = LanesPathRuns(TLanesPath::Avx512) ? TLanesPath::Avx512
                                   : LanesPathRuns(TLanesPath::Avx2) ? TLanesPath::Avx2
                                                                     : TLanesPath::Generic;
    return best;
}

const char* LanesPathName(TLanesPath Path) {
    switch (Path) {
        case TLanesPath::Generic:
            return "generic";
        case TLanesPath::Avx2:
            return "AVX2";
        case TLanesPath::Avx512:
            return "AVX-512";
    }
    return "?";
}

// Does not check the processor: a caller must pass a path that LanesPathRuns accepts. Without the
// wide builds, every path ends in the generic one.
void FillRows(TLanesPath Path, const TFillGrid& Grid, int32_t RowBegin, int32_t RowEnd,
              uint8_t* Bits) {
#if LANES_WIDE
    if (Path == TLanesPath::Avx512) return FillRowsAvx512(Grid, RowBegin, RowEnd, Bits);
    if (Path == TLanesPath::Avx2) return FillRowsAvx2(Grid, RowBegin, RowEnd, Bits);
#endif
    FillRowsGeneric(Grid, RowBegin, RowEnd, Bits);
}

void TrapsAt(TLanesPath Path, double Cr, double Ci, TTrapDisc Discs[2]) {
#if LANES_WIDE
    if (Path == TLanesPath::Avx512) return TrapsAtAvx512(Cr, Ci, Discs);
    if (Path == TLanesPath::Avx2) return TrapsAtAvx2(Cr, Ci, Discs);
#endif
    TrapsAtGeneric(Cr, Ci, Discs);
}

}  // namespace dib
