#include "cli/InterruptCatcher.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A signal handler may only store into a lock-free atomic and write to a descriptor.
std::atomic<int> caught{0};  // the signal's number, 0 for none
int wake[2] = {-1, -1};      // a pipe: the handler writes a byte, Clear drains it
struct sigaction previousActions[std::size(kSignals)]{};

// A second signal while the first is still being dealt with ends the tool at once: whatever
// keeps the operation from winding down (a call the system does not give back), the user can
// always leave. Only what a signal handler may call is called; a part file left so goes with
// the next run.
[[noreturn]] void EndNow(int signal) {
    constexpr char kText[] = "tethra: Ended at once by a second signal\n";
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, kText, sizeof kText - 1);
    ::_exit(128 + signal);
}

void OnSignal(int signal) {
    const int before = caught.load();
    if (before != 0) EndNow(signal);
    caught = signal;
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
    caught = 0;
    Drain();
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &previousActions[i]);
}

InterruptCatcher::~InterruptCatcher() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &previousActions[i], nullptr);
}

bool InterruptCatcher::Interrupted() {
    return caught != 0;
}

bool InterruptCatcher::Ending() {
    return caught != 0 && caught != SIGINT;
}

int InterruptCatcher::ExitStatus() {
    return caught == 0 ? kInterruptedStatus : 128 + caught;
}

std::string InterruptCatcher::Text() {
    switch (caught) {
        case SIGTERM:
            return "Terminated";
        case SIGHUP:
            return "Hung up";
        default:
            return "Interrupted";
    }
}

void InterruptCatcher::Clear() {
    if (Ending()) return;
    caught = 0;
    Drain();
}

int InterruptCatcher::Descriptor() {
    return wake[0];
}
