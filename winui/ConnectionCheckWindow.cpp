/*
 * Runs a connection check on a worker thread and shows its findings in a modeless dialog. The
 * worker's hooks post closures to a UiThreadQueue instead of touching the dialog, and the dialog
 * procedure runs them when kDeliverMessage arrives, so text_, report_ and closeWhenDone_ are used
 * on the window's thread alone. A close asked for before the report is there only requests a stop;
 * the report's arrival then completes it.
 */
#include "winui/ConnectionCheckWindow.h"

#include <utility>

#include "window/CheckWords.h"
#include "winui/Resource.h"
#include "winui/WideText.h"

namespace winui {

namespace session = kalix::session;

namespace {

constexpr UINT kDeliverMessage = WM_APP + 1;

}  // namespace

ConnectionCheckWindow::ConnectionCheckWindow(
    HINSTANCE instance, HWND owner, const session::CheckSetup& setup,
    std::function<void(const session::CheckReport&)> closed)
    : closed_(std::move(closed)) {
    dialog_ = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_CHECK), owner, Procedure,
                                 reinterpret_cast<LPARAM>(this));
    // Without a dialog no thread starts, and the closed callback is not called from here.
    if (!dialog_) return;
    queue_ = std::make_unique<UiThreadQueue>(dialog_, kDeliverMessage);
    SetDlgItemTextW(dialog_, IDC_CHECK_STEP, L"Checking\u2026");
    ShowWindow(dialog_, SW_SHOWNORMAL);
    // The thread takes its own copy of setup but a raw queue pointer, which stays valid because
    // the destructor joins the thread before queue_ goes.
    check_ = std::jthread([this, setup, queue = queue_.get()](std::stop_token stop) {
        session::CheckHooks hooks;
        hooks.found = [this, queue](const session::Finding& finding) {
            // The finding is captured by copy: the closure runs later, when the hook's reference
            // may be gone.
            queue->Post([this, finding] { Found(finding); });
        };
        hooks.step = [this, queue](const std::string& doing) {
            queue->Post(
                [this, doing] { SetDlgItemTextW(dialog_, IDC_CHECK_STEP, Wide(doing).c_str()); });
        };
        hooks.stopRequested = [stop] { return stop.stop_requested(); };
        session::CheckReport report = session::CheckConnection(setup, hooks);
        queue->Post([this, report = std::move(report)]() mutable { Ended(std::move(report)); });
    });
}

ConnectionCheckWindow::~ConnectionCheckWindow() {
    // Once the thread is joined nothing more is posted, so Clear can drop the closures that still
    // hold this before the dialog goes.
    check_.request_stop();
    if (check_.joinable()) check_.join();
    if (queue_) queue_->Clear();
    if (dialog_) DestroyWindow(dialog_);
}

INT_PTR CALLBACK ConnectionCheckWindow::Procedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, l);
        return TRUE;
    }
    auto* self = reinterpret_cast<ConnectionCheckWindow*>(GetWindowLongPtrW(dialog, DWLP_USER));
    // Messages such as WM_SETFONT come before WM_INITDIALOG has stored the object.
    if (!self) return FALSE;
    switch (message) {
        case kDeliverMessage:
            if (self->queue_) self->queue_->RunPending();
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) self->Close();
            return TRUE;
        case WM_CLOSE:
            self->Close();
            return TRUE;
        default:
            return FALSE;
    }
}

bool ConnectionCheckWindow::IsDialogMessage(MSG& message) const {
    return dialog_ && ::IsDialogMessageW(dialog_, &message);
}

void ConnectionCheckWindow::Found(const session::Finding& finding) {
    text_ +=
        Wide(kalix::window::VerdictWord(finding.verdict)) + L": " + Wide(finding.text) + L"\r\n";
    if (!finding.fix.empty())
        text_ += L"    " + Wide(kalix::window::kFixWord) + L" " + Wide(finding.fix) + L"\r\n";
    SetDlgItemTextW(dialog_, IDC_CHECK_TEXT, text_.c_str());
}

void ConnectionCheckWindow::Ended(session::CheckReport report) {
    SetDlgItemTextW(dialog_, IDC_CHECK_STEP, Wide(kalix::window::ReportSummary(report)).c_str());
    SetDlgItemTextW(dialog_, IDOK, L"Close");
    report_ = std::move(report);
    if (closeWhenDone_) Close();
}

void ConnectionCheckWindow::Close() {
    if (!report_) {
        // The line is asked still: it stops first, and the window closes when it has.
        closeWhenDone_ = true;
        check_.request_stop();
        return;
    }
    ShowWindow(dialog_, SW_HIDE);
    // The callback is taken out before it is called, so a second Close cannot report again.
    if (closed_) std::exchange(closed_, nullptr)(*report_);
}

}  // namespace winui
