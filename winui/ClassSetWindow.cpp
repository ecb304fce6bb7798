#include "winui/ClassSetWindow.h"

#include <commctrl.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "backup/JobText.h"
#include "winui/Resource.h"
#include "winui/WideText.h"

namespace winui {

namespace fs = std::filesystem;
namespace session = kalix::session;

namespace {

constexpr UINT kDeliverMessage = WM_APP + 1;
enum Column { kLabelColumn, kStateColumn, kProgressColumn, kResultColumn };

const wchar_t* Words(ClassSetWindow::State state) {
    switch (state) {
        case ClassSetWindow::State::Looking:
            return L"Looking for a calculator\u2026";
        case ClassSetWindow::State::Working:
            return L"Working";
        case ClassSetWindow::State::Done:
            return L"Done";
        case ClassSetWindow::State::Failed:
            return L"Failed";
        case ClassSetWindow::State::Cancelled:
            return L"Cancelled";
        case ClassSetWindow::State::Absent:
            return L"No calculator";
    }
    return L"";
}

bool Ended(ClassSetWindow::State state) {
    return state != ClassSetWindow::State::Looking && state != ClassSetWindow::State::Working;
}

void SetCell(HWND list, int row, int column, const std::wstring& text) {
    ListView_SetItemText(list, row, column, const_cast<wchar_t*>(text.c_str()));
}

}  // namespace

struct ClassSetWindow::Seat {
    session::Seat seat;
    int row = 0;
    State state = State::Looking;
    std::unique_ptr<session::Session> session;
    session::OperationHandle handle;
    std::int64_t sent = 0, moving = 0, movingTotal = 0;  // SendFiles: bytes of whole files, of one
};

ClassSetWindow::ClassSetWindow(HINSTANCE instance, HWND owner, ClassSetJob job,
                               std::vector<session::Seat> seats, session::LineSpeed speed,
                               std::function<void()> closed)
    : job_(std::move(job)), speed_(speed), closed_(std::move(closed)) {
    dialog_ = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_CLASS_SET), owner, Procedure,
                                 reinterpret_cast<LPARAM>(this));
    if (!dialog_) return;
    SetWindowTextW(dialog_, job_.kind == ClassSetJob::Kind::SendFiles
                                ? L"Send Files to All Calculators"
                                : L"Back Up All Calculators");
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
    for (const std::string& file : job_.files) {
        std::error_code failure;
        const std::uintmax_t size = fs::file_size(fs::u8path(file), failure);
        if (!failure) filesBytes_ += static_cast<std::int64_t>(size);
    }
    for (const session::Seat& s : seats) {
        auto seat = std::make_unique<Seat>();
        seat->seat = s;
        seat->row = static_cast<int>(seats_.size());
        const std::wstring label = Wide(s.label);
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = seat->row;
        item.pszText = const_cast<wchar_t*>(label.c_str());
        ListView_InsertItem(list_, &item);
        SetCell(list_, seat->row, kStateColumn, Words(State::Looking));
        seats_.push_back(std::move(seat));
    }
    EnableWindow(GetDlgItem(dialog_, IDOK), FALSE);
    UpdateSummary();
    ShowWindow(dialog_, SW_SHOWNORMAL);
    for (const auto& seat : seats_) Probe(*seat);
    if (seats_.empty()) UpdateSummary();
}

ClassSetWindow::~ClassSetWindow() {
    // The lines first: their last calls are then dropped with the queue.
    for (const auto& seat : seats_) seat->session.reset();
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

bool ClassSetWindow::IsDialogMessage(MSG& message) const {
    return dialog_ && ::IsDialogMessageW(dialog_, &message);
}

bool ClassSetWindow::Finished() const {
    return std::ranges::all_of(seats_, [](const auto& s) { return Ended(s->state); });
}

ClassSetWindow::State ClassSetWindow::StateOf(std::size_t row) const {
    return seats_.at(row)->state;
}

void ClassSetWindow::Probe(Seat& seat) {
    session::Observer observer;
    observer.transferStarted = [this, &seat](const std::string& caption) {
        seat.moving = 0;
        if (job_.kind == ClassSetJob::Kind::SendFiles) Show(seat, Wide(caption));
    };
    observer.transferReport = [this, &seat](const session::TransferReport& report) {
        if (job_.kind != ClassSetJob::Kind::SendFiles || report.total <= 0) return;
        seat.moving = report.position;
        seat.movingTotal = report.total;
        Progress(seat, seat.sent + seat.moving, filesBytes_);
    };
    observer.transferEnded = [&seat](bool completed) {
        // The last report comes as the last block starts: a completed file counts whole.
        if (completed) seat.sent += seat.movingTotal;
        seat.moving = seat.movingTotal = 0;
    };
    observer.job = [this, &seat](const kalix::backup::TJobProgress& p) {
        Show(seat, Wide(kalix::backup::JobLine(p)));
        if (p.bytesTotal > 0) Progress(seat, p.bytesDone, p.bytesTotal);
    };
    seat.session = std::make_unique<session::Session>(
        [queue = queue_.get()](std::function<void()> call) { queue->Post(std::move(call)); },
        std::move(observer));
    seat.handle = seat.session->Connect(seat.seat.port, speed_,
                                        [this, &seat](session::Result<session::ConnectionInfo> r) {
                                            // A cancel that came after the connection but before
                                            // this answer still holds.
                                            if (seat.handle.Cancelled())
                                                End(seat, State::Cancelled, L"Cancelled");
                                            else if (r.Ok())
                                                Begin(seat);
                                            else
                                                End(seat, State::Absent, Wide(r.Failure().Text()));
                                        });
}

void ClassSetWindow::Begin(Seat& seat) {
    seat.state = State::Working;
    const auto ended = [this, &seat](bool ok, const session::Error* error,
                                     const std::wstring& done) {
        if (ok)
            End(seat, State::Done, done);
        else if (seat.handle.Cancelled())
            End(seat, State::Cancelled, L"Cancelled");
        else
            End(seat, State::Failed, Wide(error->Text()));
    };
    if (job_.kind == ClassSetJob::Kind::SendFiles) {
        Show(seat, L"Sending");
        std::vector<session::PutItem> items;
        for (const std::string& file : job_.files) items.push_back({file, {}, false});
        const std::size_t count = job_.files.size();
        seat.handle = seat.session->Put(
            {}, std::move(items), [ended, count](session::Result<session::Listing> r) {
                ended(r.Ok(), r.Ok() ? nullptr : &r.Failure(),
                      count == 1 ? L"1 file sent" : std::to_wstring(count) + L" files sent");
            });
    } else {
        Show(seat, L"Backing up");
        kalix::backup::TBackupOptions options;
        const fs::path folder =
            fs::u8path(job_.destination) / fs::u8path(session::FolderNameOf(seat.seat.label));
        options.destination = folder.string();
        seat.handle = seat.session->Backup(
            options, [ended, folder](session::Result<kalix::backup::TJobResult> r) {
                ended(r.Ok(), r.Ok() ? nullptr : &r.Failure(),
                      r.Ok() ? std::to_wstring(r.Value().objects) + L" objects into " +
                                   folder.wstring()
                             : std::wstring());
            });
    }
    UpdateSummary();
}

void ClassSetWindow::End(Seat& seat, State state, const std::wstring& result) {
    seat.state = state;
    SetCell(list_, seat.row, kStateColumn, Words(state));
    SetCell(list_, seat.row, kResultColumn, result);
    if (state == State::Done) SetCell(list_, seat.row, kProgressColumn, L"100%");
    UpdateSummary();
    if (!Finished()) return;
    EnableWindow(GetDlgItem(dialog_, IDC_CANCEL_ALL), FALSE);
    EnableWindow(GetDlgItem(dialog_, IDOK), TRUE);
    if (closeWhenDone_) Close();
}

void ClassSetWindow::Show(Seat& seat, const std::wstring& state) {
    if (Ended(seat.state)) return;
    SetCell(list_, seat.row, kStateColumn, state);
}

void ClassSetWindow::Progress(Seat& seat, std::int64_t done, std::int64_t total) {
    if (total <= 0 || Ended(seat.state)) return;
    SetCell(list_, seat.row, kProgressColumn,
            std::to_wstring(std::min<std::int64_t>(100, done * 100 / total)) + L"%");
}

void ClassSetWindow::UpdateSummary() {
    const auto count = [this](State s) {
        return std::ranges::count_if(seats_, [s](const auto& seat) { return seat->state == s; });
    };
    const auto looking = count(State::Looking);
    const auto found = static_cast<long>(seats_.size()) - looking - count(State::Absent);
    std::wstring text;
    if (looking > 0)
        text = L"Looking for calculators on " + std::to_wstring(looking) + L" of " +
               std::to_wstring(seats_.size()) + L" ports; " + std::to_wstring(found) +
               L" found so far.";
    else if (found == 0)
        text =
            L"No calculator answers on any port. Check the cables, and that each calculator's "
            L"XModem server runs (RShift RightArrow).";
    else
        text = std::to_wstring(found) + L" calculators: " + std::to_wstring(count(State::Done)) +
               L" done, " + std::to_wstring(count(State::Failed)) + L" failed, " +
               std::to_wstring(count(State::Cancelled)) + L" cancelled.";
    SetDlgItemTextW(dialog_, IDC_CLASS_SUMMARY, text.c_str());
}

void ClassSetWindow::CancelAll() {
    for (const auto& seat : seats_) {
        if (Ended(seat->state)) continue;
        seat->handle.Cancel();
        SetCell(list_, seat->row, kStateColumn, L"Cancelling\u2026");
    }
}

void ClassSetWindow::Close() {
    if (!Finished()) {
        // What runs is cancelled first; the window closes when the last line has ended.
        closeWhenDone_ = true;
        CancelAll();
        return;
    }
    // Every line is let go before the window reports its end: the main window opens its own
    // again at once, and a port still held would be busy to it.
    for (const auto& seat : seats_) seat->session.reset();
    ShowWindow(dialog_, SW_HIDE);
    if (closed_) std::exchange(closed_, nullptr)();
}

}  // namespace winui
