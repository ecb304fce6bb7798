#include "cli/InterruptCatcher.h"

#include <signal.h>

#include <atomic>

using kalix::TWaitingTransferView;

namespace {

// The view that Ctrl+C cancels. The handler only stores into atomics, which is all a signal
// handler may do.
std::atomic<TWaitingTransferView*> interruptTarget{nullptr};
struct sigaction previousAction {};

void OnInterrupt(int) {
    if (TWaitingTransferView* view = interruptTarget.load()) view->RequestCancel();
}

}  // namespace

void InterruptCatcher::Catch(TWaitingTransferView& view) {
    interruptTarget = &view;
    if (catching_) return;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &previousAction);
    catching_ = true;
}

void InterruptCatcher::Release() {
    if (!catching_) return;
    ::sigaction(SIGINT, &previousAction, nullptr);
    interruptTarget = nullptr;
    catching_ = false;
}
