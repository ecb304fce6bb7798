#pragma once
// Help > Check Connection…: the connection check's report in a window of its own, not modal.
// The check runs on a thread of its own (it opens the ports and asks the line at each speed);
// each finding shows as it is made, with what to do about it. Close stops a check under way.
#include <windows.h>

#include <functional>
#include <memory>
#include <thread>

#include "session/ConnectionCheck.h"
#include "winui/UiThreadQueue.h"

namespace winui {

class ConnectionCheckWindow {
  public:
    // Starts the check at once. `closed` runs with the report once the window has closed and
    // the check has stopped; the owner destroys the window later, not inside that call.
    ConnectionCheckWindow(HINSTANCE instance, HWND owner, const kalix::session::CheckSetup& setup,
                          std::function<void(const kalix::session::CheckReport&)> closed);
    ~ConnectionCheckWindow();
    ConnectionCheckWindow(const ConnectionCheckWindow&) = delete;
    ConnectionCheckWindow& operator=(const ConnectionCheckWindow&) = delete;

    bool IsDialogMessage(MSG& message) const;

  private:
    static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM w, LPARAM l);
    void Found(const kalix::session::Finding& finding);
    void Ended(kalix::session::CheckReport report);
    void Close();

    HWND dialog_ = nullptr;
    std::unique_ptr<UiThreadQueue> queue_;
    std::function<void(const kalix::session::CheckReport&)> closed_;
    std::wstring text_;
    std::optional<kalix::session::CheckReport> report_;
    bool closeWhenDone_ = false;
    // Last: it stops and is joined before what it posts to goes.
    std::jthread check_;
};

}  // namespace winui
