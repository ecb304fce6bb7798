// Windows: the time-critical level of the thread's priority class.
#include <windows.h>

#include "mandel/ThreadPriority.h"

TRenderPriority::TRenderPriority() {
    previous_ = GetThreadPriority(GetCurrentThread());
    raised_ = SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL) != 0;
}

TRenderPriority::~TRenderPriority() {
    if (raised_) SetThreadPriority(GetCurrentThread(), previous_);
}
