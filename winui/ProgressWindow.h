#pragma once
// The transfer's progress: a modeless window fed by the session's reports, so the main window
// stays usable; its Cancel cancels what runs.

#include <windows.h>

#include <functional>
#include <string>

namespace winui {

class ProgressWindow {
  public:
    ProgressWindow(HINSTANCE instance, HWND owner, std::function<void()> cancel);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    void Start(const std::wstring& caption);
    void Update(const std::wstring& text, int position, int total);
    void End();
    // Keyboard navigation in the window (Esc cancels).
    bool IsDialogMessage(MSG& message) const;

  private:
    static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM w, LPARAM l);

    HWND dialog_ = nullptr;
    std::function<void()> cancel_;
};

}  // namespace winui
