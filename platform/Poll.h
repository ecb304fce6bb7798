#pragma once
// poll() against a deadline of the clock, for the POSIX serial line and the virtual calculator's
// terminal.
#include <poll.h>

#include "platform/Clock.h"

namespace platform {

// Waits until one of the descriptors is ready or the clock reads the deadline, and returns how
// many are ready: 0 once the deadline passed, -1 with errno when poll fails. A signal restarts
// the wait. It reads the clock again at least every kRateSlice; inside a CancelScope it goes in
// shorter slices and raises OperationCancelled soon after a stop request.
int PollUntil(pollfd* fds, nfds_t count, Clock::time_point deadline);

}  // namespace platform
