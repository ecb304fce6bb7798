// Ctrl+C in a Windows console: the system calls the handler on a thread of its own.
#include <windows.h>

#include <atomic>

#include "cli/InterruptCatcher.h"

namespace {

std::atomic<bool> interrupted{false};

BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT) return FALSE;  // Ctrl+Break and closing still end the tool
    interrupted = true;
    return TRUE;
}

}  // namespace

InterruptCatcher::InterruptCatcher() {
    interrupted = false;
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

InterruptCatcher::~InterruptCatcher() {
    ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

bool InterruptCatcher::Interrupted() {
    return interrupted;
}

bool InterruptCatcher::Ending() {
    return false;
}

int InterruptCatcher::ExitStatus() {
    return kInterruptedStatus;
}

std::string InterruptCatcher::Text() {
    return "Interrupted";
}

void InterruptCatcher::Clear() {
    interrupted = false;
}
