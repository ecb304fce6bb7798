// The protocol's clock against the steady clock: a rate makes its time run that many times
// faster, in its readings, its tick count and its waits alike.
#include "platform/Clock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <limits>
#include <stdexcept>
#include <thread>

#include "platform/Poll.h"

namespace {

using namespace std::chrono;
using platform::Clock;
using Steady = steady_clock;

// Each test sets its own rate and leaves the one it found.
struct ClockRate : ::testing::Test {
    const double found = Clock::Rate();
    ~ClockRate() override { Clock::SetRate(found); }
};

TEST_F(ClockRate, IsTheOneTheEnvironmentGaveThisProcess) {
    const char* text = std::getenv("TETHRA_CLOCK_RATE");
    EXPECT_EQ(found, text ? std::strtod(text, nullptr) : 1.0);
}

// Readings of both clocks and the tick count, the clock's bracketed by the steady clock's.
struct Reading {
    Steady::time_point before;
    Clock::time_point clock;
    std::uint32_t ticks;
    Steady::time_point after;
};

Reading Read() {
    const auto before = Steady::now();
    const auto clock = Clock::now();
    const auto ticks = platform::GetTickCount();
    return {before, clock, ticks, Steady::now()};
}

// Over a real span the clock and its tick count move rate times as far, and a wait of the clock
// lasts a rate-th of its span in real time, never less.
TEST_F(ClockRate, ReadingsTicksAndWaitsFollowTheRate) {
    for (const double rate : {1.0, 4.0, 25.0}) {
        SCOPED_TRACE(rate);
        Clock::SetRate(rate);
        const Reading start = Read();
        platform::Sleep(500);
        const Reading end = Read();

        const duration<double> shortest = end.before - start.after;
        const duration<double> longest = end.after - start.before;
        EXPECT_GE(shortest, duration<double>(0.5 / rate));
        const duration<double> onClock = end.clock - start.clock;
        EXPECT_GE(onClock, 500ms);
        EXPECT_GE(onClock.count(), shortest.count() * rate * (1 - 1e-9));
        EXPECT_LE(onClock.count(), longest.count() * rate * (1 + 1e-9));
        const double ticks = end.ticks - start.ticks;
        EXPECT_GE(ticks, std::floor(shortest.count() * rate * 1000) - 1);
        EXPECT_LE(ticks, std::ceil(longest.count() * rate * 1000) + 1);
    }
}

TEST_F(ClockRate, AChangeOfRateKeepsTheTimeReadSoFar) {
    Clock::SetRate(1000);
    const auto before = Clock::now();
    Clock::SetRate(1);
    const auto after = Clock::now();
    EXPECT_GE(after, before);
    // Without the carry the clock would jump back by what it ran ahead at the high rate.
    EXPECT_LT(after - before, 1s);
}

TEST_F(ClockRate, RealTimeOfASpanIsItsRateTh) {
    Clock::SetRate(20);
    EXPECT_EQ(Clock::Real(1000ms), 50ms);
    EXPECT_EQ(Clock::Real(-5ms), 0ns);
    EXPECT_EQ(Clock::RealUntil(Clock::now() - 1s), 0ns);
    const auto left = Clock::RealUntil(Clock::now() + 1s);
    EXPECT_GT(left, 0ns);
    EXPECT_LE(left, 50ms);
}

// A test slows the clock to hold a window of the protocol open and speeds it up again after: a
// wait under way, outside any operation, follows the new rate. 200 s of the clock at rate 1
// end within moments once the rate is a million.
TEST_F(ClockRate, AWaitUnderWayFollowsANewRate) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const std::function<void()> waits[] = {
        [] { Clock::SleepFor(200s); },
        [&] {
            pollfd p{pipeEnds[0], POLLIN, 0};
            EXPECT_EQ(platform::PollUntil(&p, 1, Clock::now() + 200s), 0);
        },
    };
    for (const auto& wait : waits) {
        Clock::SetRate(1);
        std::atomic<bool> begun{false};
        auto ended = std::async(std::launch::async, [&] {
            begun = true;
            wait();
        });
        while (!begun) std::this_thread::yield();
        // Lets the wait get under way; one that began after the change would pass anyway.
        std::this_thread::sleep_for(20ms);
        Clock::SetRate(1e6);
        EXPECT_EQ(ended.wait_for(60s), std::future_status::ready);
        ended.wait();
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

TEST_F(ClockRate, OnlyPositiveNumbersAreRates) {
    for (const double rate : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(Clock::SetRate(rate), std::invalid_argument) << rate;
    }
    EXPECT_EQ(Clock::Rate(), found);
}

}  // namespace
