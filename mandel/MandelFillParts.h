#pragma once
// The pieces of the fast Mandelbrot fill: the points of the picture in the forms the lanes read,
// and the lanes themselves, built once per instruction set.
#include <cstdint>

namespace dib {

class TDIB8;
class TFillPool;

// Lanes of one group: the widest vector any build uses. Column tables are padded to a multiple
// of it with a point that escapes at once.
constexpr int kMaxLanes = 8;

// The points of a picture. Row r, column k shows the 80-bit point (Cxs[k], Cys[r]); the lanes
// start from its nearest doubles Cr, Ci and carry CrErr[k] + CiErr[r], a bound on what that
// rounding lost.
struct TFillGrid {
    int32_t W = 0;
    const long double* Cxs = nullptr;
    const long double* Cys = nullptr;
    const double* Cr = nullptr;  // W rounded up to a multiple of kMaxLanes
    const double* CrErr = nullptr;
    const double* Ci = nullptr;
    const double* CiErr = nullptr;
};

// The builds of the lanes, from the plainest to the widest.
enum class TLanesPath { Generic, Avx2, Avx512 };

// The widest build this processor runs.
TLanesPath BestLanesPath();
// Whether this processor runs the build.
bool LanesPathRuns(TLanesPath Path);
const char* LanesPathName(TLanesPath Path);

// Fills rows [RowBegin, RowEnd) of the picture, each byte as the 80-bit loop gives it.
void FillRows(TLanesPath Path, const TFillGrid& Grid, int32_t RowBegin, int32_t RowEnd,
              uint8_t* Bits);

// MandelFill with a chosen build of the lanes, which this processor must run, shared with the
// threads of Pool.
void MandelFillWith(TFillPool& Pool, TLanesPath Path, TDIB8& Surface, double X1, double Y1,
                    double X2, double Y2);

// A disc that the 80-bit orbit, once inside, never leaves; radius -1: none.
struct TTrapDisc {
    double re, im, radius;
};
// The two discs the lanes look for the orbit of (Cr, Ci) in: around the attracting fixed point
// (twice), or around the two points of the attracting 2-cycle.
void TrapsAt(TLanesPath Path, double Cr, double Ci, TTrapDisc Discs[2]);

// One build each; FillRows and TrapsAt pick among those the program has.
void FillRowsGeneric(const TFillGrid& Grid, int32_t RowBegin, int32_t RowEnd, uint8_t* Bits);
void TrapsAtGeneric(double Cr, double Ci, TTrapDisc Discs[2]);
#if defined(__GNUC__) && defined(__x86_64__)
#define LANES_WIDE 1
void FillRowsAvx2(const TFillGrid& Grid, int32_t RowBegin, int32_t RowEnd, uint8_t* Bits);
void TrapsAtAvx2(double Cr, double Ci, TTrapDisc Discs[2]);
void FillRowsAvx512(const TFillGrid& Grid, int32_t RowBegin, int32_t RowEnd, uint8_t* Bits);
void TrapsAtAvx512(double Cr, double Ci, TTrapDisc Discs[2]);
#else
#define LANES_WIDE 0
#endif

}  // namespace dib
