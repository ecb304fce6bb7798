// The noise model of a bad line: replayable from its seed, a stream of its own for each line and
// direction, and faults at the rate asked for.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

#include "sim/LineNoise.h"
#include "sim/VirtualCalculator.h"
#include "tests/sim/PcDriver.h"

namespace {

using sim::LineNoise;
using sim::NoiseOptions;

std::string Sent(std::size_t n) {
    std::string out(n, '\0');
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(i * 37 + 11);
    return out;
}

TEST(LineNoise, CleanLinePassesEveryByte) {
    LineNoise clean({0, 7, 0}, LineNoise::Direction::ToPc);
    EXPECT_EQ(clean.Pass(Sent(100000)), Sent(100000));
}

TEST(LineNoise, SameSeedLineAndDirectionReplayTheSameFaults) {
    const auto pass = [](NoiseOptions o, LineNoise::Direction d) {
        LineNoise noise(o, d);
        // In pieces, as the line hands bytes over: the faults do not depend on the cut.
        std::string out;
        const std::string sent = Sent(20000);
        for (std::size_t at = 0; at < sent.size(); at += 1029)
            out += noise.Pass(sent.substr(at, 1029));
        return out;
    };
    const auto toPc = LineNoise::Direction::ToPc;
    const std::string first = pass({1e-3, 7, 0}, toPc);
    EXPECT_NE(first, Sent(20000));
    EXPECT_EQ(pass({1e-3, 7, 0}, toPc), first);
    LineNoise whole({1e-3, 7, 0}, toPc);
    EXPECT_EQ(whole.Pass(Sent(20000)), first);
    EXPECT_NE(pass({1e-3, 8, 0}, toPc), first) << "another seed";
    EXPECT_NE(pass({1e-3, 7, 1}, toPc), first) << "another calculator of the set";
    EXPECT_NE(pass({1e-3, 7, 0}, LineNoise::Direction::FromPc), first) << "the other direction";
}

// Slips (a byte lost or doubled) come about as often as one given bit flips; flips at eight
// times that. Counted on a stretch of equal bytes, where a slip shows as a change of length.
TEST(LineNoise, FaultsComeAtTheRateAskedFor) {
    const std::size_t n = 2000000;
    for (const double rate : {1e-3, 1e-4}) {
        SCOPED_TRACE(rate);
        LineNoise noise({rate, 7, 0}, LineNoise::Direction::FromPc);
        const std::string out = noise.Pass(std::string(n, '\0'));
        std::size_t flipped = 0;
        for (const char c : out) flipped += std::popcount(static_cast<unsigned char>(c));
        const double expectedFlips = 8 * rate * n;
        EXPECT_GT(flipped, 0.9 * expectedFlips);
        EXPECT_LT(flipped, 1.1 * expectedFlips);
        const double slipped = std::abs(static_cast<double>(out.size()) - static_cast<double>(n));
        // Lost and doubled bytes cancel in the length; what is left is far below the slips.
        EXPECT_LT(slipped, rate * n);
        EXPECT_NE(out.size(), n);
    }
}

TEST(LineNoise, TheVirtualCalculatorsLineSpoilsWhatItSends) {
    sim::Options options;
    options.noise = {0.02, 7, 0};
    sim::VirtualCalculator calc(options);
    simtest::PcDriver pc(calc.TerminalPath());
    const std::string version = sim::Options{}.version;
    std::string frame = {'\0', static_cast<char>(version.size())};
    frame += version;
    unsigned sum = 0;
    for (const char c : version) sum += static_cast<unsigned char>(c);
    frame.push_back(static_cast<char>(sum & 0xFF));
    pc.Letter('V');
    // At 2 % per bit a frame of 26 bytes hardly ever crosses whole.
    const std::string arrived = pc.Read(frame.size(), std::chrono::milliseconds(500));
    EXPECT_FALSE(arrived.empty()) << "the letter reached the calculator";
    EXPECT_NE(arrived, frame);
}

}  // namespace
