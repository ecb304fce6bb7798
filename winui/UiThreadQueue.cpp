#include "winui/UiThreadQueue.h"

#include <utility>

namespace winui {

void UiThreadQueue::Post(std::function<void()> call) {
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        first = calls_.empty();
        calls_.push_back(std::move(call));
    }
    // One message stands for every call queued until it is handled.
    if (first) PostMessageW(target_, message_, 0, 0);
}

void UiThreadQueue::RunPending() {
    // One call at a time: a call that opens a message box runs the queue again from inside it,
    // and the calls must still run in the order they came.
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard lock(mutex_);
            if (calls_.empty()) return;
            call = std::move(calls_.front());
            calls_.pop_front();
            if (!calls_.empty()) PostMessageW(target_, message_, 0, 0);
        }
        call();
    }
}

void UiThreadQueue::Clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

}  // namespace winui
