#pragma once
// The session's Deliver for a window: calls from any thread are queued and run in order on the
// window's thread, when the one message posted for them arrives.

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

namespace winui {

class UiThreadQueue {
  public:
    UiThreadQueue(HWND target, UINT message) : target_(target), message_(message) {}

    void Post(std::function<void()> call);
    // On the window's thread, when `message` arrives.
    void RunPending();
    // Drops what has not run (the window is going).
    void Clear();

  private:
    HWND target_;
    UINT message_;
    std::mutex mutex_;
    std::deque<std::function<void()>> calls_;
};

}  // namespace winui
