#include "cli/InterruptCatcher.h"

#include <signal.h>

#include <atomic>

namespace {

// A signal handler may only store into a lock-free atomic.
std::atomic<bool> interrupted{false};
struct sigaction previousAction {};

void OnInterrupt(int) {
    interrupted = true;
}

}  // namespace

InterruptCatcher::InterruptCatcher() {
    interrupted = false;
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
}
