// Ctrl+C in a Windows console: the system calls the handler on a thread of its own.
#include <windows.h>

#include <atomic>

#include "cli/InterruptCatcher.h"

using kalix::TWaitingTransferView;

namespace {

std::atomic<TWaitingTransferView*> interruptTarget{nullptr};

BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT) return FALSE;  // Ctrl+Break and closing still end the tool
    if (TWaitingTransferView* view = interruptTarget.load()) view->RequestCancel();
    return TRUE;
}

}  // namespace

void InterruptCatcher::Catch(TWaitingTransferView& view) {
    interruptTarget = &view;
    if (catching_) return;
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    catching_ = true;
}

void InterruptCatcher::Release() {
    if (!catching_) return;
    ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    interruptTarget = nullptr;
    catching_ = false;
}
