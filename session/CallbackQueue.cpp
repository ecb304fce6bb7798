#include "session/CallbackQueue.h"

namespace kalix::session {

void CallbackQueue::Post(std::function<void()> call) {
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    arrived_.notify_one();
}

void CallbackQueue::RunUntil(const std::function<bool()>& done, const std::function<void()>& poll,
                             std::chrono::milliseconds interval) {
    while (!done()) {
        std::function<void()> call;
        {
            std::unique_lock lock(mutex_);
            if (!arrived_.wait_for(lock, interval, [&] { return !calls_.empty(); })) {
                lock.unlock();
                if (poll) poll();
                continue;
            }
            call = std::move(calls_.front());
            calls_.pop_front();
        }
        call();
    }
}

}  // namespace kalix::session
