#include "cli/InterruptCatcher.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// A signal handler may only store into a lock-free atomic and write to a descriptor.
std::atomic<bool> interrupted{false};
int wake[2] = {-1, -1};  // a pipe: the handler writes a byte, Clear drains it
struct sigaction previousAction {};

void OnInterrupt(int) {
    interrupted = true;
    const int saved = errno;
    [[maybe_unused]] const ssize_t ignored = ::write(wake[1], "!", 1);  // a full pipe wakes too
    errno = saved;
}

void Drain() {
    char bytes[64];
    while (::read(wake[0], bytes, sizeof bytes) > 0) {
    }
}

}  // namespace

InterruptCatcher::InterruptCatcher() {
    if (wake[0] < 0 && ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) wake[0] = wake[1] = -1;
    Clear();
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &previousAction);
}

InterruptCatcher::~InterruptCatcher() {
    ::sigaction(SIGINT, &previousAction, nullptr);
}

bool InterruptCatcher::Interrupted() {
    return interrupted;
}

void InterruptCatcher::Clear() {
    interrupted = false;
    Drain();
}

int InterruptCatcher::Descriptor() {
    return wake[0];
}
