/*
 * Waits on descriptors in short ppoll slices, asking the clock afresh before each one, so a
 * changed clock rate or a stop request is noticed within a slice.
 */
#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/Cancel.h"
#include "platform/Poll.h"

namespace platform {
namespace {

timespec ToTimespec(std::chrono::nanoseconds span) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(span);
    return {static_cast<std::time_t>(seconds.count()), static_cast<long>((span - seconds).count())};
}

}  // namespace

int PollUntil(pollfd* fds, nfds_t count, Clock::time_point deadline) {
    const bool cancellable = CurrentStopToken().stop_possible();
    for (;;) {
        ThrowIfCancelled();
        // Nanoseconds, since a millisecond of the system is many of the clock's when it runs fast.
        const std::chrono::nanoseconds left = Clock::RealUntil(deadline);
        const timespec wait = ToTimespec(
            std::min<std::chrono::nanoseconds>(left, cancellable ? kCancelSlice : kRateSlice));
        const int r = ::ppoll(fds, count, &wait, nullptr);
        if (r > 0) return r;
        if (r < 0 && errno != EINTR) return -1;
        // An empty slice ends the wait only when the time left was already zero before it, so
        // descriptors still get one look at a passed deadline.
        if (r == 0 && left == std::chrono::nanoseconds::zero()) return 0;
    }
}

}  // namespace platform
