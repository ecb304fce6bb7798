/*
 * Shows a running class set as a modeless dialog and turns the user's clicks into calls on the
 * set. The set's calls are queued and run on the dialog's thread when kDeliverMessage arrives; the
 * listener methods then copy the set's current state into the list, the summary and the buttons.
 * Questions take a second posted message, so that the modal prompt opens outside the set's own
 * call. Closing may take two passes: a set still running is cancelled first, and the summary
 * change that finds it finished closes the window.
 */
#include "winui/ClassSetWindow.h"

#include <commctrl.h>

#include <utility>

#include "winui/Questions.h"
#include "winui/Resource.h"
#include "winui/WideText.h"

namespace winui {

namespace session = kalix::session;
namespace window = kalix::window;

namespace {

constexpr UINT kDeliverMessage = WM_APP + 1;
constexpr UINT kQuestionMessage = WM_APP + 2;
// The order must match the columns array in the constructor, since these values serve as the
// list's column indexes.
enum Column { kLabelColumn, kStateColumn, kProgressColumn, kResultColumn };

// The cast only satisfies the macro's non-const field. The list view copies the text, so a
// temporary string will do.
void SetCell(HWND list, int row, int column, const std::wstring& text) {
    ListView_SetItemText(list, row, column, const_cast<wchar_t*>(text.c_str()));
}

}  // namespace

ClassSetWindow::ClassSetWindow(HINSTANCE instance, HWND owner, ClassSetJob job,
                               std::vector<session::Seat> seats, session::LineSpeed speed,
                               std::function<void()> closed)
    : instance_(instance), closed_(std::move(closed)) {
    // WM_INITDIALOG arrives inside this call, before dialog_ is assigned; that is why Procedure
    // only stores the pointer then and the controls are set up below.
    dialog_ = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_CLASS_SET), owner, Procedure,
                                 reinterpret_cast<LPARAM>(this));
    if (!dialog_) return;
    queue_ = std::make_unique<UiThreadQueue>(dialog_, kDeliverMessage);
    list_ = GetDlgItem(dialog_, IDC_CLASS_LIST);
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    const struct {
        const wchar_t* title;
        int width;
    } columns[] = {{L"Calculator", 90}, {L"State", 150}, {L"Progress", 60}, {L"Result", 190}};
    for (int i = 0; i < 4; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<wchar_t*>(columns[i].title);
        column.cx = columns[i].width;
        ListView_InsertColumn(list_, i, &column);
    }
    // The labels go in before the set is made, because seats is moved into it. List row and seat
    // share one index from here on, and RowChanged relies on that.
    for (std::size_t row = 0; row < seats.size(); ++row) {
        const std::wstring label = Wide(seats[row].label);
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(row);
        item.pszText = const_cast<wchar_t*>(label.c_str());
        ListView_InsertItem(list_, &item);
    }
    // Close stays disabled until SummaryChanged finds the set finished; the title bar's close
    // still works and cancels first.
    EnableWindow(GetDlgItem(dialog_, IDOK), FALSE);
    // The set's calls reach the queue through a raw pointer, so queue_ has to outlive set_; the
    // destructor resets the set first for that reason.
    set_ = std::make_unique<window::ClassSet>(
        std::move(job), std::move(seats), speed,
        [queue = queue_.get()](std::function<void()> call) { queue->Post(std::move(call)); },
        static_cast<window::ClassSetListener&>(*this));
    SetWindowTextW(dialog_, Wide(set_->Title()).c_str());
    // Fills the cells from the set's state as it stands now, so the window does not open with
    // blank rows while waiting for a first change.
    for (std::size_t row = 0; row < set_->Rows(); ++row) RowChanged(row);
    SummaryChanged();
    ShowWindow(dialog_, SW_SHOWNORMAL);
}

ClassSetWindow::~ClassSetWindow() {
    // The lines first: their last calls are then dropped with the queue.
    set_.reset();
    if (queue_) queue_->Clear();
    if (dialog_) DestroyWindow(dialog_);
}

INT_PTR CALLBACK ClassSetWindow::Procedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, l);
        return TRUE;
    }
    auto* self = reinterpret_cast<ClassSetWindow*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!self) return FALSE;
    switch (message) {
        case kDeliverMessage:
            if (self->queue_) self->queue_->RunPending();
            return TRUE;
        case kQuestionMessage:
            self->AskPendingQuestion();
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(w) == IDC_CANCEL_ALL) self->CancelAll();
            if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) self->Close();
            return TRUE;
        case WM_CLOSE:
            self->Close();
            return TRUE;
        default:
            return FALSE;
    }
}

// A modeless dialog has no message loop of its own: the owner's loop must offer its messages here
// for Tab, Enter and Esc to work.
bool ClassSetWindow::IsDialogMessage(MSG& message) const {
    return dialog_ && ::IsDialogMessageW(dialog_, &message);
}

bool ClassSetWindow::Finished() const {
    // With no set, as when the dialog could not be created, nothing is running and the answer is
    // true.
    return !set_ || set_->Finished();
}

ClassSetWindow::State ClassSetWindow::StateOf(std::size_t row) const {
    return set_->Row(row).state;
}

// Rewrites all but the label, which is fixed at construction. A row without a percentage gets an
// empty progress cell; one at 40 shows "40%".
void ClassSetWindow::RowChanged(std::size_t row) {
    const window::SeatRow& r = set_->Row(row);
    const int at = static_cast<int>(row);
    SetCell(list_, at, kStateColumn, Wide(r.doing));
    SetCell(list_, at, kProgressColumn, r.percent ? std::to_wstring(*r.percent) + L"%" : L"");
    SetCell(list_, at, kResultColumn, Wide(r.result));
}

void ClassSetWindow::SummaryChanged() {
    SetDlgItemTextW(dialog_, IDC_CLASS_SUMMARY, Wide(set_->Summary()).c_str());
    if (!set_->Finished()) return;
    EnableWindow(GetDlgItem(dialog_, IDC_CANCEL_ALL), FALSE);
    EnableWindow(GetDlgItem(dialog_, IDOK), TRUE);
    // Second pass of a Close that had to cancel first; the set is finished now, so this call goes
    // through to the end.
    if (closeWhenDone_) Close();
}

void ClassSetWindow::QuestionChanged() {
    // Asked once the set's call has returned: the task dialog waits for its answer.
    PostMessageW(dialog_, kQuestionMessage, 0, 0);
}

void ClassSetWindow::AskPendingQuestion() {
    const std::optional<window::Question>& question = set_->PendingQuestion();
    // Messages keep running while the prompt is up, so the same question can be announced again;
    // its id, noted before asking, stops a second prompt.
    if (!question || question->id == questionShown_) return;
    questionShown_ = question->id;
    // A copy, because the set may drop or replace its question while the prompt waits. If 3 was
    // asked and 4 is pending afterwards, the answer to 3 is discarded.
    const window::Question asked = *question;
    window::Choice choice = AskQuestion(instance_, dialog_, asked);
    choice.forAll = true;
    // The question may have gone meanwhile (every calculator that waited was cancelled).
    if (set_->PendingQuestion() && set_->PendingQuestion()->id == asked.id) set_->Answer(choice);
}

void ClassSetWindow::CancelAll() {
    set_->CancelAll();
}

void ClassSetWindow::Close() {
    if (!set_->Finished()) {
        // What runs is cancelled first; the window closes when the last line has ended.
        closeWhenDone_ = true;
        CancelAll();
        return;
    }
    // Every line is let go before the window reports its end: the main window opens its own
    // again at once, and a port still held would be busy to it.
    set_->LetGo();
    ShowWindow(dialog_, SW_HIDE);
    // Emptied before it is called, so a repeated Close cannot report the end twice. The dialog is
    // only hidden here; the destructor destroys it.
    if (closed_) std::exchange(closed_, nullptr)();
}

}  // namespace winui
