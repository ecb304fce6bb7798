#pragma once
// One job's window (a backup, a restore, a folder's copy): what it does, its bytes and time
// left with a bar, the object under way with a bar of its own, and Cancel. Not modal: the main
// window stays usable while it runs, and every job has its own. Cancel ends the job; Escape and
// the close box hand the cancel to the window core, which asks first.
#include <windows.h>

#include <functional>
#include <string>

#include "backup/JobProgress.h"

namespace winui {

class JobWindow {
  public:
    JobWindow(HINSTANCE instance, HWND owner, const std::wstring& title,
              std::function<void(bool confirmed)> cancel);
    ~JobWindow();
    JobWindow(const JobWindow&) = delete;
    JobWindow& operator=(const JobWindow&) = delete;

    HWND Window() const { return dialog_; }
    void Progress(const kalix::backup::TJobProgress& progress);
    // Keyboard navigation in the window.
    bool IsDialogMessage(MSG& message) const;

  private:
    static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM w, LPARAM l);

    HWND dialog_ = nullptr;
    std::function<void(bool)> cancel_;
};

}  // namespace winui
