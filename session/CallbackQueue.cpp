/*
 * Carries calls from any thread to the one inside RunUntil, which runs them in the order posted.
 * Each runs outside the lock, so a call may itself Post.
 */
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
    using Clock = std::chrono::steady_clock;
    // The poll keeps its pace while calls come one after another, as a transfer's reports do.
    auto nextPoll = Clock::now() + interval;
    while (!done()) {
        std::function<void()> call;
        {
            std::unique_lock lock(mutex_);
            // False means nextPoll came with no call queued; call then stays empty and the poll is
            // due. One call is taken per round, so done is asked again before the next, and calls
            // left over stay queued.
            if (arrived_.wait_until(lock, nextPoll, [&] { return !calls_.empty(); })) {
                call = std::move(calls_.front());
                calls_.pop_front();
            }
        }
        if (call) call();
        if (Clock::now() >= nextPoll) {
            if (poll) poll();
            nextPoll = Clock::now() + interval;
        }
    }
}

}  // namespace kalix::session
