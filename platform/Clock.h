#pragma once
// The one clock behind every wait of the protocol: the link's pauses and time-outs, the serial
// line's deadlines, the transfers' rates, the virtual calculator's pacing. It may run a
// number of times faster than real time (the rate, read once from TETHRA_CLOCK_RATE, 1 when
// unset), so that tests run both ends of a line faster with every relation between their waits
// kept: a wait of t on this clock takes t / rate of real time. Its waits end with
// OperationCancelled soon after the calling thread's operation is asked to stop (Cancel.h).
#include <chrono>
#include <cstdint>

namespace platform {

// A steady clock in the protocol's time; std::chrono takes it like any other clock, but waits on
// it go through SleepUntil and RealUntil, since the standard waits would take its spans as real.
class Clock {
  public:
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<Clock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept;

    // How many times faster than real time the clock runs.
    static double Rate();
    // Changes the rate from now on, for a test within one process; the time read so far stays.
    // A rate that is not a positive number is refused (std::invalid_argument).
    static void SetRate(double rate);

    // The real time a span of this clock takes; never negative.
    static std::chrono::nanoseconds Real(duration span);
    // The real time until the clock reads t; never negative.
    static std::chrono::nanoseconds RealUntil(time_point t);

    // Wait until the clock reads t, or for a span of it. Inside a CancelScope they end with
    // OperationCancelled within a few milliseconds of a stop request.
    static void SleepUntil(time_point t);
    static void SleepFor(duration span);
};

// The longest any wait on the clock goes without reading it again, so that a rate a test sets
// takes effect also in a wait that began before.
inline constexpr std::chrono::milliseconds kRateSlice{50};

// Milliseconds of the clock; wraps like the 32-bit tick count it stands in for.
std::uint32_t GetTickCount();

// Waits ms milliseconds of the clock (Clock::SleepFor).
void Sleep(int ms);

}  // namespace platform
