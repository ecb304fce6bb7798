// What a stored placement may ask for: boxes against the screens, fonts against a range.
#include <gtest/gtest.h>

#include <climits>

#include "support/PlacementLimits.h"

namespace {

using placement::Box;

// Checks, in tables of stored and expected values, that a remembered window box or font height is
// brought within limits, with extreme integers among the inputs. Boxes are compared field by field
// through this operator.
bool operator==(const Box& a, const Box& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

TEST(PlacementLimits, ABoxIsHeldToTheScreens) {
    // The right edge is -1280 + 3200 = 1920. A box far to the left is brought to -1280 - 800 =
    // -2080, its own width beyond the edge.
    constexpr Box kScreens{-1280, 0, 3200, 1080};  // a monitor left of the main one
    struct Case {
        const char* what;
        Box stored, expected;
        Box on = kScreens;
    } cases[] = {
        {"on a screen, as stored", {100, 50, 800, 600}, {100, 50, 800, 600}},
        {"on the left monitor, as stored", {-1200, 10, 800, 600}, {-1200, 10, 800, 600}},
        {"larger than every screen", {0, 0, 99999999, 99999999}, {0, 0, 3200, 1080}},
        {"smaller than a usable window", {10, 10, -5, 0}, {10, 10, 160, 120}},
        {"far off", {INT_MIN, INT_MAX, 800, 600}, {-2080, 1080, 800, 600}},
        {"no screen known yet", {0, 0, 99999999, 500}, {0, 0, 8192, 500}, Box{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(placement::ClampedToScreens(c.stored, c.on) == c.expected);
    }
}

// Zero passes unchanged; other heights keep their sign and have their size held to 6 to 72, so -1
// becomes -6.
TEST(PlacementLimits, AFontHeightKeepsItsSignWithinARange) {
    const struct {
        int stored, expected;
    } cases[] = {{-11, -11}, {15, 15}, {0, 0},         {-100000, -72}, {100000, 72},
                 {-1, -6},   {2, 6},   {INT_MIN, -72}, {INT_MAX, 72}};
    for (const auto& c : cases)
        EXPECT_EQ(placement::ClampedFontHeight(c.stored), c.expected) << c.stored;
}

}  // namespace
