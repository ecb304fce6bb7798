// The Mandelbrot fill: the straightforward loop, and a faster fill that gives the same byte for
// every pixel. The fast fill computes the same running sums cx, cy as the loop, then proves each
// point's byte in lanes of doubles (MandelLanes.inc); rows are shared among a pool's threads,
// each point being computed alone.
#include <algorithm>
#include <cmath>
#include <vector>

#include "mandel/DIB.h"
#include "mandel/FillPool.h"
#include "mandel/MandelFillParts.h"

namespace dib {

namespace {

constexpr int kIterations = 100;
// Points below which a picture is filled by the caller alone, and the points of a piece.
constexpr int64_t kPointsToShare = 8192;
constexpr int32_t kPiecePoints = 512;

// The running sums of the straightforward loop, kept for every column or row, with their nearest
// doubles and a bound on what that rounding lost. Extra columns show a point that escapes at once.
struct TAxis {
    std::vector<long double> sums;
    std::vector<double> nearest, lost;

    TAxis(double start, double step, int32_t count, int32_t padded)
        : sums(size_t(count)), nearest(size_t(padded), 4.0), lost(size_t(padded), 0.0) {
        long double v = start;
        for (int32_t i = 0; i < count; ++i) {
            sums[i] = v;
            nearest[i] = static_cast<double>(v);
            // The difference is exact in 80 bits; rounding it to double may lose one unit of
            // 2^-53 of it, or 2^-1075 where it is too small to be normal.
            lost[i] = static_cast<double>(std::fabs(v - nearest[i])) * (1 + 0x1p-50) + 0x1p-1000;
            v += step;
        }
    }
};

}  // namespace

uint8_t MandelPoint(long double cx, long double cy) {
    long double zr = cx, zi = cy;
    int remaining = kIterations;
    for (;;) {
        if (!(zr * zr + zi * zi < 4.0L)) break;
        const long double nextZr = zr * zr - zi * zi + cx;
        zi = 2 * zr * zi + cy;
        zr = nextZr;
        if (--remaining == 0) break;
    }
    return static_cast<uint8_t>(110 - remaining);
}

void MandelFillReference(TDIB8& Surface, double X1, double Y1, double X2, double Y2) {
    const int32_t W = Surface.GetWidth(), H = Surface.GetHeight();
    if (W <= 0 || H <= 0 || Surface.BitsSize() < size_t(W) * size_t(H)) return;
    const double dx = (X2 - X1) / W;
    const double dy = (Y2 - Y1) / H;
    uint8_t* p = Surface.GetBits();
    long double cy = Y1;
    for (int32_t row = 0; row < H; ++row) {
        long double cx = X1;
        for (int32_t col = 0; col < W; ++col) {
            *p++ = MandelPoint(cx, cy);
            cx += dx;
        }
        cy += dy;
    }
}

void MandelFillWith(TFillPool& Pool, TLanesPath Path, TDIB8& Surface, double X1, double Y1,
                    double X2, double Y2) {
    const int32_t W = Surface.GetWidth(), H = Surface.GetHeight();
    if (W <= 0 || H <= 0 || Surface.BitsSize() < size_t(W) * size_t(H)) return;
    const double dx = (X2 - X1) / W;
    const double dy = (Y2 - Y1) / H;
    const TAxis columns(X1, dx, W, (W + kMaxLanes - 1) / kMaxLanes * kMaxLanes);
    const TAxis rows(Y1, dy, H, H);
    TFillGrid grid;
    grid.W = W;
    grid.Cxs = columns.sums.data();
    grid.Cys = rows.sums.data();
    grid.Cr = columns.nearest.data();
    grid.CrErr = columns.lost.data();
    grid.Ci = rows.nearest.data();
    grid.CiErr = rows.lost.data();
    uint8_t* const bits = Surface.GetBits();

    // Pieces of a row or a few, so that the threads finish together; a picture too small to
    // be worth waking them for is one piece.
    const int64_t points = int64_t(W) * H;
    const int32_t band = points < kPointsToShare ? H : std::max<int32_t>(1, kPiecePoints / W);
    Pool.Run((H + band - 1) / band, [&](int32_t piece) {
        const int32_t row = piece * band;
        FillRows(Path, grid, row, std::min(H, row + band), bits);
    });
}

void MandelFill(TFillPool& Pool, TDIB8& Surface, double X1, double Y1, double X2, double Y2) {
    MandelFillWith(Pool, BestLanesPath(), Surface, X1, Y1, X2, Y2);
}

void MandelFill(TDIB8& Surface, double X1, double Y1, double X2, double Y2) {
    TFillPool alone(1);
    MandelFill(alone, Surface, X1, Y1, X2, Y2);
}

}  // namespace dib
