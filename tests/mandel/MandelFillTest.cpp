// The Mandelbrot fill: the straightforward loop's values, and the fast fill against it in every
// build of its lanes that this processor runs.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "mandel/DIB.h"
#include "mandel/FillPool.h"
#include "mandel/MandelFillParts.h"

namespace {

struct TView {
    std::string name;
    int width, height;
    double x1, y1, x2, y2;
};

std::string FirstDifference(const dib::TDIB8& a, const dib::TDIB8& b) {
    for (int i = 0; i < a.GetWidth() * a.GetHeight(); ++i)
        if (a.GetBits()[i] != b.GetBits()[i])
            return "row " + std::to_string(i / a.GetWidth()) + " column " +
                   std::to_string(i % a.GetWidth()) + ": " + std::to_string(a.GetBits()[i]) +
                   " instead of " + std::to_string(b.GetBits()[i]);
    return "";
}

std::vector<dib::TLanesPath> PathsThisProcessorRuns() {
    std::vector<dib::TLanesPath> paths;
    for (auto path : {dib::TLanesPath::Generic, dib::TLanesPath::Avx2, dib::TLanesPath::Avx512})
        if (dib::LanesPathRuns(path)) paths.push_back(path);
    return paths;
}

// The pool the fills share: as many threads as the process may run.
dib::TFillPool& AllThreads() {
    static dib::TFillPool pool;
    return pool;
}

void ExpectSameAsLoop(const TView& v) {
    dib::TDIB8 loop;
    loop.SetWidth(v.width);
    loop.SetHeight(v.height);
    dib::MandelFillReference(loop, v.x1, v.y1, v.x2, v.y2);
    for (dib::TLanesPath path : PathsThisProcessorRuns()) {
        dib::TDIB8 fast;
        fast.SetWidth(v.width);
        fast.SetHeight(v.height);
        fast.Clear(0);
        dib::MandelFillWith(AllThreads(), path, fast, v.x1, v.y1, v.x2, v.y2);
        EXPECT_EQ(FirstDifference(fast, loop), "") << v.name << ", " << dib::LanesPathName(path);
    }
}

// A view of the given width (and two thirds of it high) centred on c.
TView Around(const std::string& name, std::complex<double> c, double width) {
    return {name,
            100,
            64,
            c.real() - width / 2,
            c.imag() - width / 3,
            c.real() + width / 2,
            c.imag() + width / 3};
}

// The point of the main cardioid whose fixed point has multiplier l, and of the bulb left of it
// whose 2-cycle has multiplier m.
std::complex<double> CardioidPoint(std::complex<double> l) {
    return l / 2.0 - l * l / 4.0;
}
std::complex<double> BulbPoint(std::complex<double> m) {
    return m / 4.0 - 1.0;
}

}  // namespace

TEST(MandelPoint, ValuesOfTheLoop) {
    EXPECT_EQ(dib::MandelPoint(-2, 0), 10);  // |c|^2 exactly 4: not below, no update
    EXPECT_EQ(dib::MandelPoint(1, 0), 11);
    EXPECT_EQ(dib::MandelPoint(0.5L, 0), 14);
    EXPECT_EQ(dib::MandelPoint(0.3L, 0), 21);
    EXPECT_EQ(dib::MandelPoint(0.25L, 0), 110);
    EXPECT_EQ(dib::MandelPoint(0, 0), 110);
    EXPECT_EQ(dib::MandelPoint(3, 3), 10);
}

TEST(MandelFill, DefaultViewCornerAndCentre) {
    for (auto fill : {dib::MandelFill, dib::MandelFillReference}) {
        dib::TDIB8 s;
        s.SetWidth(320);
        s.SetHeight(200);
        fill(s, -2, -1, 1, 1);
        EXPECT_EQ(s.GetBits()[0], 10);                 // c = -2 - i, bottom left
        EXPECT_EQ(s.GetBits()[100 * 320 + 160], 110);  // c = -0.5
        for (int i = 0; i < 320 * 200; ++i) {
            ASSERT_GE(s.GetBits()[i], 10);
            ASSERT_LE(s.GetBits()[i], 110);
        }
    }
}

TEST(MandelFill, SurfaceTooSmallForThreadsAndEmptySurface) {
    dib::TDIB8 empty;
    dib::MandelFill(empty, -2, -1, 1, 1);  // nothing to fill, nothing written
    EXPECT_EQ(empty.BitsSize(), 0u);
    ExpectSameAsLoop({"4 x 1", 4, 1, -2, -1, 1, 1});
    ExpectSameAsLoop({"12 x 10", 12, 10, -2, -1, 1, 1});
}

TEST(MandelFill, SameBytesAsTheLoopOverViews) {
    const TView views[] = {
        {"default", 320, 200, -2, -1, 1, 1},
        {"zoom 2", 320, 200, -1.25, -0.5, 0.25, 0.5},
        {"zoom 4", 320, 200, -0.875, -0.25, -0.125, 0.25},
        {"dragged", 320, 200, -1.8125, -0.51, -1.0625, 0.49},
        {"reversed x", 320, 200, 1, -1, -2, 1},
        {"reversed y", 320, 200, -2, 1, 1, -1},
        {"reversed both", 320, 200, 1, 1, -2, -1},
        {"flat", 320, 200, -0.75, 0.1, -0.75, 0.1},
        {"far outside", 64, 40, 5, 5, 6, 6},
        {"cusp", 320, 200, 0.249, -0.0006, 0.251, 0.0006},
        {"neck of the bulb", 320, 200, -0.7501, -0.0001, -0.7499, 0.0001},
        {"period-2 bulb", 320, 200, -1.3, -0.3, -0.7, 0.3},
        {"seahorse valley", 320, 200, -0.76, 0.09, -0.74, 0.11},
        {"tiny at the boundary", 320, 200, -0.7436443870371510, 0.1318254042053300,
         -0.7436433870371510, 0.1318264042053300},
        {"deep at the boundary", 160, 100, -0.74364388703715, 0.13182590420533, -0.74364388703615,
         0.13182590420633},
        {"deeper than double steps", 64, 40, -1.7490671, 1e-17, -1.7490671 + 1e-15, 2e-17},
        {"upper bulb", 320, 200, -0.2, 0.6, 0.05, 0.9},
        {"odd width", 324, 99, -2, -1.2, 0.6, 1.2},
    };
    for (const TView& v : views) ExpectSameAsLoop(v);
}

TEST(MandelFill, SameBytesOnAnyNumberOfThreads) {
    // Pictures of many rows, of fewer rows than threads, and too small to share.
    const TView views[] = {
        {"default", 320, 200, -2, -1, 1, 1},
        {"tiny at the boundary", 320, 200, -0.7436443870371510, 0.1318254042053300,
         -0.7436433870371510, 0.1318264042053300},
        {"odd width, twice the size", 644, 398, -2, -1.2, 0.6, 1.2},
        {"three wide rows", 2048, 3, -2, -1, 1, 1},
        {"one column", 1, 300, -0.75, -1, -0.75, 1},
        {"too small to share", 40, 20, -2, -1, 1, 1},
    };
    std::vector<std::unique_ptr<dib::TFillPool>> pools;
    for (unsigned threads : {1u, 2u, 3u, 7u, 16u})
        pools.push_back(std::make_unique<dib::TFillPool>(threads));
    for (const TView& v : views) {
        dib::TDIB8 loop, fast;
        for (dib::TDIB8* s : {&loop, &fast}) {
            s->SetWidth(v.width);
            s->SetHeight(v.height);
        }
        dib::MandelFillReference(loop, v.x1, v.y1, v.x2, v.y2);
        for (const auto& pool : pools) {
            fast.Clear(0);
            dib::MandelFill(*pool, fast, v.x1, v.y1, v.x2, v.y2);
            EXPECT_EQ(FirstDifference(fast, loop), "")
                << v.name << ", " << pool->Threads() << " threads";
        }
    }
}

TEST(MandelFill, SameBytesAsTheLoopNearTheBoundary) {
    // Small views centred on points where the default view changes value: the hard places.
    dib::TDIB8 s;
    s.SetWidth(320);
    s.SetHeight(200);
    dib::MandelFillReference(s, -2, -1, 1, 1);
    std::mt19937 random(20260101);
    int tried = 0;
    while (tried < 40) {
        const int row = int(random() % 199), col = int(random() % 319);
        const uint8_t* p = s.GetBits() + row * 320 + col;
        if (p[0] == p[1] && p[0] == p[320]) continue;
        ++tried;
        const double cx = -2 + 3.0 / 320 * col, cy = -1 + 2.0 / 200 * row;
        const double width = std::ldexp(1.0, -int(random() % 40) - 4);
        ExpectSameAsLoop({"around column " + std::to_string(col) + " row " + std::to_string(row),
                          96, 64, cx - width, cy - width / 1.5, cx + width, cy + width / 1.5});
    }
}

TEST(MandelFill, SameBytesAsTheLoopWhereTrapsAreTight) {
    // Where the cardioid and the bulb meet the boundary the orbits converge slowly and the
    // traps are smallest. The views around |multiplier| 0.999 (cardioid) and 0.9974 (bulb) hold
    // the smallest traps kept next to points whose traps are too small to keep.
    const double pi = std::numbers::pi;
    std::vector<TView> views;
    for (double angle : {0.3, 1.2, 2 * pi / 3, 2.6, pi}) {
        for (double width : {1e-3, 1e-8}) {
            const std::string where =
                " at angle " + std::to_string(angle) + ", width " + std::to_string(width);
            views.push_back(
                Around("cardioid boundary" + where, CardioidPoint(std::polar(1.0, angle)), width));
            views.push_back(
                Around("bulb boundary" + where, BulbPoint(std::polar(1.0, angle + 0.1)), width));
        }
        views.push_back(Around("smallest cardioid traps at angle " + std::to_string(angle),
                               CardioidPoint(std::polar(0.999, angle)), 1e-4));
        views.push_back(Around("smallest bulb traps at angle " + std::to_string(angle),
                               BulbPoint(std::polar(0.9974, angle)), 2e-4));
    }
    for (const TView& v : views) ExpectSameAsLoop(v);
}

TEST(MandelFill, SameBytesAsTheLoopAtTheEdgesOfTheNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = std::numeric_limits<double>::max();
    const TView views[] = {
        // |c| within a hair of 2: the first test is too close to call in double.
        {"on the circle of radius 2", 64, 40, -2 - 1e-13, -1e-13, -2 + 1e-13, 1e-13},
        {"circle at an angle", 64, 40, std::sqrt(2.0) - 1e-14, std::sqrt(2.0) - 1e-14,
         std::sqrt(2.0) + 1e-14, std::sqrt(2.0) + 1e-14},
        // Points whose squares underflow, and points too small to be normal doubles.
        {"near zero", 32, 8, -1e-160, -1e-160, 1e-160, 1e-160},
        {"subnormal", 32, 8, -1e-310, -1e-310, 1e-310, 1e-310},
        // Points whose squares overflow a double, and steps beyond its range.
        {"far out", 32, 8, 1e200, 1e200, 2e200, 2e200},
        {"overflowing step", 32, 8, -huge, -1, huge, 1},
        {"not a number", 16, 8, nan, -1, 1, 1},
        // Rows not filling the last group of lanes.
        {"1 x 4", 1, 4, -2, -1, 1, 1},
        {"3 x 4", 3, 4, -0.8, -0.2, -0.7, 0.2},
        {"10 x 2", 10, 2, -1.8, -0.1, 0.3, 0.1},
    };
    for (const TView& v : views) ExpectSameAsLoop(v);
}

namespace {

// One step of the map as the 80-bit loop computes it.
std::complex<long double> Step(std::complex<long double> z, std::complex<long double> c) {
    const long double zr = z.real(), zi = z.imag();
    return {zr * zr - zi * zi + c.real(), 2 * zr * zi + c.imag()};
}

}  // namespace

TEST(MandelTraps, DiscsExistWhereTheOrbitIsAttractedAndMapIntoThemselves) {
    struct TCase {
        std::string name;
        std::complex<double> c;
        int period;  // of the attracting cycle the traps surround; 0: no traps
    };
    const TCase cases[] = {
        {"centre of the cardioid", 0, 1},
        {"cardioid, |l| 0.5", CardioidPoint(std::polar(0.5, 1.0)), 1},
        {"cardioid, |l| 0.95", CardioidPoint(std::polar(0.95, 2.5)), 1},
        {"cardioid, |l| 0.9985", CardioidPoint(std::polar(0.9985, 0.2)), 1},
        {"cardioid, |l| 0.9995: too slow to trap", CardioidPoint(std::polar(0.9995, 0.2)), 0},
        {"repelling fixed point", CardioidPoint(std::polar(1.01, 1.0)), 0},
        {"centre of the bulb", -1, 2},
        {"bulb, |m| 0.5", BulbPoint(std::polar(0.5, 1.0)), 2},
        {"bulb, |m| 0.95", BulbPoint(std::polar(0.95, 3.0)), 2},
        {"bulb, |m| 0.99", BulbPoint(std::polar(0.99, 0.5)), 2},
        {"repelling 2-cycle", BulbPoint(std::polar(1.01, 2.0)), 0},
        {"period-3 bulb", {-0.1226, 0.7449}, 0},
        {"outside", {0.3, 0.5}, 0},
        {"far outside", 5, 0},
    };
    for (dib::TLanesPath path : PathsThisProcessorRuns()) {
        for (const TCase& t : cases) {
            const std::string name = t.name + ", " + dib::LanesPathName(path);
            dib::TTrapDisc discs[2];
            dib::TrapsAt(path, t.c.real(), t.c.imag(), discs);
            EXPECT_EQ(discs[0].radius > 0 || discs[1].radius > 0, t.period > 0) << name;
            for (const dib::TTrapDisc& disc : discs) {
                if (disc.radius <= 0) continue;
                // A point of the disc moves farthest from the centre when it starts on the rim
                // (maximum modulus): sample the rim, less the slack the lanes keep there.
                const std::complex<long double> centre(disc.re, disc.im), c(t.c);
                const long double r = disc.radius - 1e-9L;
                for (int i = 0; i < 3600; ++i) {
                    std::complex<long double> z =
                        centre + std::polar(r, i * 2 * std::numbers::pi_v<long double> / 3600);
                    for (int k = 0; k < t.period; ++k) {
                        z = Step(z, c);
                        ASSERT_LT(std::abs(z), 1.9L) << name << " step " << k;
                    }
                    ASSERT_LT(std::abs(z - centre), r) << name << " at angle " << i / 10.0;
                }
            }
        }
    }
}
