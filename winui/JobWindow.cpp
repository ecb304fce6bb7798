#include "winui/JobWindow.h"

#include <commctrl.h>

#include <utility>

#include "backup/JobText.h"
#include "winui/Resource.h"
#include "winui/WideText.h"

namespace winui {
namespace {

// A bar of 0 to 1000: byte counts do not fit a progress bar's range.
void SetBar(HWND dialog, int id, std::int64_t done, std::int64_t total) {
    const int position = total > 0 ? static_cast<int>(done * 1000 / total) : 0;
    SendDlgItemMessageW(dialog, id, PBM_SETRANGE32, 0, 1000);
    SendDlgItemMessageW(dialog, id, PBM_SETPOS, position, 0);
}

}  // namespace

JobWindow::JobWindow(HINSTANCE instance, HWND owner, const std::wstring& title,
                     std::function<void(bool confirmed)> cancel)
    : cancel_(std::move(cancel)) {
    dialog_ = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_JOB), owner, Procedure,
                                 reinterpret_cast<LPARAM>(this));
    if (!dialog_) return;
    SetWindowTextW(dialog_, title.c_str());
    SetDlgItemTextW(dialog_, IDC_JOB_LINE, title.c_str());
    // Shown at once: a job that reads first says so from its start.
    ShowWindow(dialog_, SW_SHOWNORMAL);
}

JobWindow::~JobWindow() {
    if (dialog_) DestroyWindow(dialog_);
}

INT_PTR CALLBACK JobWindow::Procedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, l);
        return TRUE;
    }
    auto* self = reinterpret_cast<JobWindow*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!self) return FALSE;
    if ((message == WM_COMMAND && LOWORD(w) == IDCANCEL) || message == WM_CLOSE) {
        // The button itself is the answer; Escape and the close box, pressed as often to close
        // something else, are asked about.
        const bool button = message == WM_COMMAND && l != 0;
        if (self->cancel_) self->cancel_(button);
        return TRUE;
    }
    return FALSE;
}

void JobWindow::Progress(const kalix::backup::TJobProgress& progress) {
    if (!dialog_) return;
    namespace backup = kalix::backup;
    SetDlgItemTextW(dialog_, IDC_JOB_LINE, Wide(backup::JobLine(progress)).c_str());
    SetDlgItemTextW(dialog_, IDC_JOB_BYTES, Wide(backup::BytesLine(progress)).c_str());
    SetDlgItemTextW(dialog_, IDC_JOB_OBJECT, Wide(backup::ObjectLine(progress)).c_str());
    SetBar(dialog_, IDC_JOB_BAR, progress.bytesDone, progress.bytesTotal);
    SetBar(dialog_, IDC_JOB_OBJECT_BAR, progress.objectBytesDone, progress.objectBytes);
}

bool JobWindow::IsDialogMessage(MSG& message) const {
    return dialog_ && ::IsDialogMessageW(dialog_, &message);
}

}  // namespace winui
