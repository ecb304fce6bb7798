// Linux: a thread's priority is its own nice value; threads it starts inherit it.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "mandel/ThreadPriority.h"

namespace {

constexpr int kHighestNice = -20;

id_t ThisThread() {
    return static_cast<id_t>(syscall(SYS_gettid));
}

}  // namespace

TRenderPriority::TRenderPriority() {
    errno = 0;
    const int previous = getpriority(PRIO_PROCESS, ThisThread());
    if (previous == -1 && errno != 0) return;
    previous_ = previous;
    raised_ = previous > kHighestNice && setpriority(PRIO_PROCESS, ThisThread(), kHighestNice) == 0;
}

TRenderPriority::~TRenderPriority() {
    // Lowering one's own priority is always allowed.
    if (raised_) setpriority(PRIO_PROCESS, ThisThread(), previous_);
}
