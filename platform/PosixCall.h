#pragma once
// What the POSIX implementations share: a call that a signal interrupted is simply made again.
#include <cerrno>

namespace platform {

// Never for close(): on Linux the descriptor is gone even when close() reports EINTR.
template <class Call>
auto RestartingOnSignal(Call call) {
    for (;;) {
        const auto result = call();
        if (result != -1 || errno != EINTR) return result;
    }
}

}  // namespace platform
