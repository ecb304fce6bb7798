// A paced line takes the time the bit rate gives: 10 bits per byte.
#include <gtest/gtest.h>

#include "sim/VirtualCalculator.h"
#include "tests/sim/PcDriver.h"

namespace {

using namespace simtest;

TEST(Pacing, A960ByteReplyAt9600TakesAboutASecond) {
    sim::Options o;
    o.seed = false;
    o.bitRate = 9600;
    o.version = std::string(957, 'v');  // with length and checksum: 960 bytes on the line
    sim::VirtualCalculator calc(o);
    PcDriver pc(calc.TerminalPath());
    pc.Letter('V');
    const auto start = Clock::now();
    std::string first = pc.Read(1);
    const auto firstAt = Clock::now();
    const std::string frame = first + pc.Read(959, 5000ms);
    const auto took = Clock::now() - start;
    EXPECT_EQ(frame, Frame(o.version));
    EXPECT_LT(firstAt - start, 100ms) << "bytes flow as they are paced, not in one lump";
    EXPECT_GT(took, 900ms);
    EXPECT_LT(took, 1600ms);
}

TEST(Pacing, BytesToTheCalculatorCrossTheLineAtItsRateToo) {
    sim::Options o;
    o.seed = false;
    o.bitRate = 9600;
    sim::VirtualCalculator calc(o);
    PcDriver pc(calc.TerminalPath());
    pc.Letter('E');
    const auto start = Clock::now();
    pc.Write(Frame(std::string(957, '#')));  // 960 bytes; the terminal takes them at once
    EXPECT_EQ(pc.Read(1, 5000ms), "\x06");   // acknowledged once the whole frame arrived
    const auto took = Clock::now() - start;
    EXPECT_GT(took, 900ms);
    EXPECT_LT(took, 1600ms);
}

}  // namespace
