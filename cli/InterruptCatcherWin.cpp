// Ctrl+C in a Windows console: the system calls the handler on a thread of its own.
#include <windows.h>

#include <atomic>

#include "cli/InterruptCatcher.h"

using kalix::TWaitingTransferView;

namespace {

std::atomic<TWaitingTransferView*> interruptTarget{nullptr};
std::atomic<bool> interrupted{false};

BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT) return FALSE;  // Ctrl+Break and closing still end the tool
    interrupted = true;
    if (TWaitingTransferView* view = interruptTarget.load()) {
        view->RequestCancel();
        return TRUE;
    }
    constexpr char kText[] = "tethra: interrupted\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), kText, sizeof kText - 1, &written, nullptr);
    ::ExitProcess(kInterruptedStatus);
}

}  // namespace

InterruptCatcher::InterruptCatcher() {
    interrupted = false;
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

InterruptCatcher::~InterruptCatcher() {
    ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    interruptTarget = nullptr;
}

bool InterruptCatcher::Interrupted() {
    return interrupted;
}

void CancelOnInterrupt(TWaitingTransferView* view) {
    interruptTarget = view;
}
