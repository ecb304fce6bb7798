// What Properties shows of the selection: its size and the time the line needs for it.
#include <gtest/gtest.h>

#include "window/WindowCore.h"

namespace {

using namespace kalix::window;

TEST(PropertiesFigures, WorkedExamples) {
    const struct {
        int total, speed, seconds;
        const char* size;
        const char* time;
    } cases[] = {
        {100000, 2400, 416, "97KB", "6mn : 56s"},
        {5000, 9600, 5, "4KB", "1mn : 0s"},
        {1024, 9600, 1, "1024B", "1mn : 0s"},
        {1025, 9600, 1, "1KB", "1mn : 0s"},
        {2047, 1200, 17, "1KB", "1mn : 0s"},
        {0, 4800, 0, "0B", "1mn : 0s"},
        {29280, 4800, 61, "28KB", "1mn : 1s"},
        {3456000, 9600, 3600, "3375KB", "60mn : 0s"},  // no hour part
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " at " + std::to_string(c.speed));
        EXPECT_EQ(EstimatedSeconds(c.total, c.speed), c.seconds);
        EXPECT_EQ(SizeText(c.total), c.size);
        EXPECT_EQ(TimeText(c.seconds), c.time);
    }
}

}  // namespace
