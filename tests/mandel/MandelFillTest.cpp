// The Mandelbrot fill: the straightforward loop's values, and the fast fill against it.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "mandel/DIB.h"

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

void ExpectSameAsLoop(const TView& v) {
    dib::TDIB8 fast, loop;
    for (auto* s : {&fast, &loop}) {
        s->SetWidth(v.width);
        s->SetHeight(v.height);
        s->Clear(0);
    }
    dib::MandelFill(fast, v.x1, v.y1, v.x2, v.y2);
    dib::MandelFillReference(loop, v.x1, v.y1, v.x2, v.y2);
    EXPECT_EQ(FirstDifference(fast, loop), "") << v.name;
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
