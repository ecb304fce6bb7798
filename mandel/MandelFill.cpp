// The Mandelbrot fill: the straightforward loop, and a faster fill that gives the same byte for
// every pixel. The fast fill computes the same running sums cx, cy as the loop, then proves each
// point's byte (MandelLanes.cpp, MandelTraps.cpp); rows are shared among threads, each point
// being computed alone.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "mandel/DIB.h"
#include "mandel/MandelFillParts.h"

namespace dib {

namespace {

constexpr int kIterations = 100;

// The running sums of the straightforward loop, kept for every column and row.
std::vector<long double> RunningSums(double start, double step, int32_t count) {
    std::vector<long double> sums(static_cast<size_t>(count));
    long double v = start;
    for (auto& s : sums) {
        s = v;
        v += step;
    }
    return sums;
}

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

int MandelFillThreads = 0;

void MandelFill(TDIB8& Surface, double X1, double Y1, double X2, double Y2) {
    const int32_t W = Surface.GetWidth(), H = Surface.GetHeight();
    if (W <= 0 || H <= 0 || Surface.BitsSize() < size_t(W) * size_t(H)) return;
    const double dx = (X2 - X1) / W;
    const double dy = (Y2 - Y1) / H;
    const std::vector<long double> cxs = RunningSums(X1, dx, W);
    const std::vector<long double> cys = RunningSums(Y1, dy, H);
    uint8_t* const bits = Surface.GetBits();

    // Bands of rows go to whichever thread is free; a band is a few thousand points.
    const int32_t band = std::max<int32_t>(1, 4096 / W);
    std::atomic<int32_t> nextRow{0};
    auto work = [&] {
        for (int32_t row; (row = nextRow.fetch_add(band)) < H;)
            FillRows(cxs.data(), cys.data(), W, row, std::min(H, row + band), bits);
    };
    const unsigned processors =
        MandelFillThreads > 0 ? unsigned(MandelFillThreads) : std::thread::hardware_concurrency();
    const unsigned helpers = int64_t(W) * H < 16384 ? 0 : std::clamp(processors, 1u, 16u) - 1;
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer helpers: the rows still all get done
        }
    }
    work();
    for (auto& t : threads) t.join();
}

}  // namespace dib
