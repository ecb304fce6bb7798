#include "platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/Cancel.h"

namespace platform {
namespace {

using Steady = std::chrono::steady_clock;

// From realStart on, the clock reads clockStart plus the real time since, times the rate.
struct Pace {
    Steady::time_point realStart;
    Clock::duration clockStart;
    double rate;

    Clock::duration At(Steady::time_point real) const {
        const auto since = real - realStart;
        if (rate == 1.0) return clockStart + since;
        return clockStart + std::chrono::duration_cast<Clock::duration>(since * rate);
    }
};

bool IsRate(double rate) {
    return std::isfinite(rate) && rate > 0;
}

double RateFromEnvironment() {
    const char* text = std::getenv("TETHRA_CLOCK_RATE");
    if (!text || !*text) return 1;
    char* end = nullptr;
    const double rate = std::strtod(text, &end);
    if (*end != '\0' || !IsRate(rate)) {
        std::cerr << "TETHRA_CLOCK_RATE=" << text << " is no positive number: real time kept\n";
        return 1;
    }
    return rate;
}

// Every pace ever set stays, so that a reader holding an older one never reads freed memory;
// there is one per SetRate, which only tests call.
class Paces {
  public:
    Paces() {
        const Steady::time_point real = Steady::now();
        // At rate 1 the clock reads what the steady clock reads.
        all_.push_back({real, real.time_since_epoch(), RateFromEnvironment()});
        current_ = &all_.back();
    }
    const Pace& Current() const { return *current_.load(std::memory_order_acquire); }
    void Change(double rate) {
        std::lock_guard lock(mutex_);
        const Steady::time_point real = Steady::now();
        all_.push_back({real, Current().At(real), rate});
        current_.store(&all_.back(), std::memory_order_release);
    }

  private:
    std::mutex mutex_;
    std::deque<Pace> all_;  // push_back keeps the addresses of those before
    std::atomic<const Pace*> current_{nullptr};
};

Paces& State() {
    static Paces paces;
    return paces;
}

}  // namespace

Clock::time_point Clock::now() noexcept {
    return time_point(State().Current().At(Steady::now()));
}

double Clock::Rate() {
    return State().Current().rate;
}

void Clock::SetRate(double rate) {
    if (!IsRate(rate)) throw std::invalid_argument("A clock rate is a positive number");
    State().Change(rate);
}

std::chrono::nanoseconds Clock::Real(duration span) {
    if (span <= duration::zero()) return std::chrono::nanoseconds::zero();
    const double rate = Rate();
    if (rate == 1.0) return span;
    return std::chrono::ceil<std::chrono::nanoseconds>(
        std::chrono::duration<double, std::nano>(span) / rate);
}

std::chrono::nanoseconds Clock::RealUntil(time_point t) {
    return Real(t - now());
}

void Clock::SleepUntil(time_point t) {
    const bool cancellable = CurrentStopToken().stop_possible();
    // The loop reads the clock again after each sleep, which a changed rate may have made too
    // long or too short.
    for (;;) {
        ThrowIfCancelled();
        const std::chrono::nanoseconds left = RealUntil(t);
        if (left <= std::chrono::nanoseconds::zero()) return;
        std::this_thread::sleep_for(
            std::min<std::chrono::nanoseconds>(left, cancellable ? kCancelSlice : kRateSlice));
    }
}

void Clock::SleepFor(duration span) {
    SleepUntil(now() + span);
}

std::uint32_t GetTickCount() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(Clock::now().time_since_epoch()).count());
}

void Sleep(int ms) {
    Clock::SleepFor(std::chrono::milliseconds(ms));
}

}  // namespace platform
