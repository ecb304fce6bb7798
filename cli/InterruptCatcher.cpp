#include "cli/InterruptCatcher.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

using kalix::TWaitingTransferView;

namespace {

// The handler only stores into atomics, writes and exits, which is all a signal handler may do.
std::atomic<TWaitingTransferView*> interruptTarget{nullptr};
std::atomic<bool> interrupted{false};
struct sigaction previousAction {};

void OnInterrupt(int) {
    interrupted = true;
    if (TWaitingTransferView* view = interruptTarget.load()) {
        view->RequestCancel();
        return;
    }
    constexpr char kText[] = "tethra: interrupted\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kText, sizeof kText - 1);
    ::_exit(kInterruptedStatus);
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
    interruptTarget = nullptr;
}

bool InterruptCatcher::Interrupted() {
    return interrupted;
}

void CancelOnInterrupt(TWaitingTransferView* view) {
    interruptTarget = view;
}
