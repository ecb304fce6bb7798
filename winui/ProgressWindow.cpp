/*
 * Shows a running transfer's text and bar in one modeless dialog that is created hidden or shown
 * as its template says and reused for each transfer. Start resets and shows it, Update feeds it
 * and End hides it. A cancel request only calls the callback given to the constructor; the window
 * stays up until End. If the dialog could not be created, these calls do nothing.
 */
#include "winui/ProgressWindow.h"

#include <commctrl.h>

#include "winui/Resource.h"

namespace winui {

ProgressWindow::ProgressWindow(HINSTANCE instance, HWND owner, std::function<void()> cancel)
    : cancel_(std::move(cancel)) {
    // WM_INITDIALOG runs inside this call and stores `this` in the dialog, so the object must stay
    // at its address; the class is not copyable.
    dialog_ = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_PROGRESS), owner, Procedure,
                                 reinterpret_cast<LPARAM>(this));
}

ProgressWindow::~ProgressWindow() {
    if (dialog_) DestroyWindow(dialog_);
}

INT_PTR CALLBACK ProgressWindow::Procedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, l);
        return TRUE;
    }
    auto* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!self) return FALSE;
    // Cancel, Esc and the close box all cancel the transfer; its end hides the window.
    if ((message == WM_COMMAND && LOWORD(w) == IDCANCEL) || message == WM_CLOSE) {
        // The greyed button shows that the request was taken; Start enables it again for the next
        // transfer.
        EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
        SetDlgItemTextW(dialog, IDC_PROGRESS_TEXT, L"Cancelling\u2026");
        if (self->cancel_) self->cancel_();
        return TRUE;
    }
    return FALSE;
}

void ProgressWindow::Start(const std::wstring& caption) {
    if (!dialog_) return;
    SetWindowTextW(dialog_, caption.c_str());
    SetDlgItemTextW(dialog_, IDC_PROGRESS_TEXT, L"");
    SendDlgItemMessageW(dialog_, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, 100);
    SendDlgItemMessageW(dialog_, IDC_PROGRESS_BAR, PBM_SETPOS, 0, 0);
    EnableWindow(GetDlgItem(dialog_, IDCANCEL), TRUE);
    ShowWindow(dialog_, SW_SHOWNORMAL);
}

void ProgressWindow::Update(const std::wstring& text, int position, int total) {
    if (!dialog_) return;
    if (!text.empty()) SetDlgItemTextW(dialog_, IDC_PROGRESS_TEXT, text.c_str());
    // With no known total the bar stays where it was, and empty text likewise keeps the last line.
    if (total > 0) {
        SendDlgItemMessageW(dialog_, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, total);
        SendDlgItemMessageW(dialog_, IDC_PROGRESS_BAR, PBM_SETPOS, position, 0);
    }
}

void ProgressWindow::End() {
    if (dialog_) ShowWindow(dialog_, SW_HIDE);
}

bool ProgressWindow::IsDialogMessage(MSG& message) const {
    // The :: picks the Win32 function over this member. A hidden window takes no keys, so they go
    // on to the main window.
    return dialog_ && IsWindowVisible(dialog_) && ::IsDialogMessageW(dialog_, &message);
}

}  // namespace winui
