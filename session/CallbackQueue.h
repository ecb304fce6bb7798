#pragma once
// A Deliver for a front end without an event loop: calls wait in a queue until the front end's
// thread runs them while it waits for its operation.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace kalix::session {

class CallbackQueue {
  public:
    // Thread-safe.
    void Post(std::function<void()> call);
    // Runs the queued calls, waiting for more, until `done` holds; `poll` runs at least every
    // `interval` meanwhile (for a cancel from a signal handler).
    void RunUntil(const std::function<bool()>& done, const std::function<void()>& poll = nullptr,
                  std::chrono::milliseconds interval = std::chrono::milliseconds(50));

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> calls_;
};

}  // namespace kalix::session
