/*
 * Runs one send or backup job on many calculators side by side, with a session for each port. The
 * constructor probes every seat; a connection leads to Begin, which starts a backup or reads the
 * top folder for PlanSend and then Send. Rows whose files meet names in use wait for a shared
 * question, which MaybeAsk raises only when no row is looking or reading. End alone moves a row
 * into an ended state. rows_ holds what the view sees and seats_ the working side, and one index
 * serves both.
 */
#include "window/ClassSet.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "backup/JobText.h"
#include "window/Names.h"

namespace kalix::window {

namespace fs = std::filesystem;
using session::Error;
using session::Result;

namespace {

std::string Words(SeatState state) {
    switch (state) {
        case SeatState::Looking:
            return "Looking for the calculator\u2026";
        case SeatState::Working:
            return "Working";
        case SeatState::Done:
            return "Done";
        case SeatState::Failed:
            return "Failed";
        case SeatState::Cancelled:
            return "Cancelled";
        case SeatState::Absent:
            return "No calculator";
    }
    return {};
}

// Absent counts as ended too, so a port without a calculator does not keep the set from finishing.
bool Ended(SeatState state) {
    return state != SeatState::Looking && state != SeatState::Working;
}

std::string Files(std::size_t count) {
    return count == 1 ? std::string("1 file") : std::to_string(count) + " files";
}

// u8string() gives char8_t; its bytes are copied unchanged, so the text stays UTF-8 whatever the
// platform's narrow encoding.
std::string Utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

struct ClassSet::Seat {
    std::unique_ptr<session::Session> session;
    // The latest operation: the connection, then the listing, then the sending or backup. Each
    // start replaces it, so Cancel reaches the one under way.
    session::OperationHandle handle;
    // SendFiles: what goes, and which of it the calculator holds already (asked about).
    std::vector<session::PutItem> items;
    // File names as on the PC, not the calculator's form of them, because Send compares them with
    // the PC paths again.
    std::vector<std::string> inUse;
    bool reading = false;  // the top folder is being read for names in use
    // While this is set the row has no operation running; it goes on through Answer or ends
    // through Cancel.
    bool waitsForAnswer = false;
    // SendFiles: the bytes of the files sent whole, and of the one under way (of its total).
    std::int64_t sent = 0, moving = 0, movingTotal = 0;
};

ClassSet::ClassSet(ClassSetJob job, std::vector<session::Seat> seats, session::LineSpeed speed,
                   session::Deliver deliver, ClassSetListener& listener)
    : job_(std::move(job)), speed_(speed), listener_(listener) {
    // What a session hands over after the set is gone (queued before its end) is dropped.
    deliver_ = [alive = alive_, deliver = std::move(deliver)](std::function<void()> call) {
        // The flag is read when the call runs, not when it is queued, and the shared pointer keeps
        // it readable after the set is gone.
        deliver([alive, call = std::move(call)] {
            if (*alive) call();
        });
    };
    for (const std::string& file : job_.files) {
        std::error_code failure;
        const std::uintmax_t size = fs::file_size(fs::u8path(file), failure);
        // A file whose size cannot be read adds nothing to the total and does not stop the job
        // here.
        if (!failure) filesBytes_ += static_cast<std::int64_t>(size);
    }
    for (session::Seat& seat : seats) {
        SeatRow row;
        row.seat = std::move(seat);
        row.doing = Words(SeatState::Looking);
        rows_.push_back(std::move(row));
        seats_.push_back(std::make_unique<Seat>());
    }
    // Probing waits until both lists are complete, because the callbacks keep row indexes and
    // MaybeAsk walks every row.
    for (std::size_t row = 0; row < rows_.size(); ++row) Probe(row);
}

ClassSet::~ClassSet() {
    *alive_ = false;
    // The flag falls first, so that what a session hands over while it ends is dropped already.
    LetGo();
}

std::string ClassSet::Title() const {
    return job_.kind == ClassSetJob::Kind::SendFiles ? "Send Files to All Calculators"
                                                     : "Back Up All Calculators";
}

bool ClassSet::Finished() const {
    // Also true for a set without rows.
    return std::ranges::all_of(rows_, [](const SeatRow& r) { return Ended(r.state); });
}

int ClassSet::FailedCount() const {
    return static_cast<int>(std::ranges::count_if(rows_, [](const SeatRow& r) {
        return r.state == SeatState::Failed || r.state == SeatState::Absent;
    }));
}

std::string ClassSet::Summary() const {
    const auto count = [this](SeatState s) {
        return std::ranges::count_if(rows_, [s](const SeatRow& r) { return r.state == s; });
    };
    const auto looking = count(SeatState::Looking);
    const auto absent = count(SeatState::Absent);
    const std::string ports =
        std::to_string(rows_.size()) + (rows_.size() == 1 ? " port" : " ports");
    // What neither looks nor is absent counts as found: 5 rows with 2 looking and 1 absent give
    // "Looking for calculators on 2 of 5 ports; 2 found so far."
    if (looking > 0)
        return "Looking for calculators on " + std::to_string(looking) + " of " + ports + "; " +
               std::to_string(static_cast<long>(rows_.size()) - looking - absent) +
               " found so far.";
    // Without the test for empty, a set of no rows would match here, as 0 equals 0.
    if (!rows_.empty() && absent == static_cast<long>(rows_.size()))
        return "No calculator answers on any of the " + ports +
               ". Check the cables, and that each calculator's XModem server runs (RShift "
               "RightArrow).";
    std::string text = ports + ": ";
    // This part appears only while some row works, so the final text has just the three counts
    // below.
    if (const auto working = count(SeatState::Working); working > 0)
        text += std::to_string(working) + " working, ";
    // FailedCount takes in absent rows, as the list of names below does. One failed and one absent
    // row read "2 failed", and only the absent one gets "(no calculator)".
    text += std::to_string(count(SeatState::Done)) + " done, " + std::to_string(FailedCount()) +
            " failed, " + std::to_string(count(SeatState::Cancelled)) + " cancelled.";
    std::vector<std::string> failed;
    for (const SeatRow& r : rows_)
        if (r.state == SeatState::Failed || r.state == SeatState::Absent)
            failed.push_back(r.seat.label +
                             (r.state == SeatState::Absent ? " (no calculator)" : ""));
    if (!failed.empty()) text += " Failed: " + Joined(failed) + ".";
    return text;
}

// Opens the row's session and wires its reports to the row before connecting. The callbacks hold
// the row's index and look the seat up again each time.
void ClassSet::Probe(std::size_t row) {
    Seat& seat = *seats_[row];
    session::Observer observer;
    observer.transferStarted = [this, row](const std::string& caption) {
        seats_[row]->moving = 0;
        // A backup's row takes its words from the job reports below instead.
        if (job_.kind == ClassSetJob::Kind::SendFiles) Show(row, caption);
    };
    observer.transferReport = [this, row](const session::TransferReport& report) {
        Seat& s = *seats_[row];
        if (job_.kind != ClassSetJob::Kind::SendFiles || report.total <= 0) return;
        s.moving = report.position;
        s.movingTotal = report.total;
        // Progress runs over all files together. With files of 100 and 300 bytes, the first sent
        // and the second at 150, it is 250 of 400, shown as 62 percent.
        Progress(row, s.sent + s.moving, filesBytes_);
    };
    observer.transferEnded = [this, row](bool completed) {
        Seat& s = *seats_[row];
        // The last report comes as the last block starts: a completed file counts whole.
        if (completed) s.sent += s.movingTotal;
        // Cleared after a broken transfer as well, whose bytes then count for nothing.
        s.moving = s.movingTotal = 0;
    };
    observer.job = [this, row](const backup::TJobProgress& p) {
        Show(row, backup::JobLine(p));
        // Until a total is known the percent stays as it was.
        if (p.bytesTotal > 0) Progress(row, p.bytesDone, p.bytesTotal);
    };
    seat.session = std::make_unique<session::Session>(deliver_, std::move(observer));
    seat.handle = seat.session->Connect(rows_[row].seat.port, speed_,
                                        [this, row](Result<session::ConnectionInfo> r) {
                                            // A cancel that came after the connection but before
                                            // this answer still holds.
                                            if (seats_[row]->handle.Cancelled())
                                                End(row, SeatState::Cancelled, "Cancelled");
                                            else if (r.Ok())
                                                Begin(row);
                                            else
                                                End(row, SeatState::Absent, r.Failure().Text());
                                        });
}

// Called once the line is open; takes the row from Looking to Working and starts its job.
void ClassSet::Begin(std::size_t row) {
    Seat& seat = *seats_[row];
    rows_[row].state = SeatState::Working;
    rows_[row].percent = 0;
    // Turns a backup's result into the row's end. Success is tested first, so a backup that
    // completed in spite of a late cancel counts as done; only then does the handle tell a cancel
    // from a real failure.
    const auto ended = [this, row](Result<backup::TJobResult>& r, const std::string& folder) {
        if (r.Ok())
            End(row, SeatState::Done,
                std::to_string(r.Value().objects) + " objects into " + folder);
        else if (seats_[row]->handle.Cancelled())
            End(row, SeatState::Cancelled, "Cancelled");
        else
            End(row, SeatState::Failed, r.Failure().Text());
    };
    if (job_.kind == ClassSetJob::Kind::SendFiles) {
        // The names in use are found before anything goes: the session refuses a list with one.
        Show(row, "Reading the top folder\u2026");
        // Holds the shared question back until this listing is in.
        seat.reading = true;
        seat.handle = seat.session->List(
            {},
            [this, row](Result<session::Listing> r) {
                // Cleared before PlanSend or End, since both can reach MaybeAsk, which gives up
                // while any row is reading.
                seats_[row]->reading = false;
                if (r.Ok()) return PlanSend(row, r.Value());
                End(row, seats_[row]->handle.Cancelled() ? SeatState::Cancelled : SeatState::Failed,
                    seats_[row]->handle.Cancelled() ? "Cancelled" : r.Failure().Text());
            },
            session::Freshness::Fresh);
    } else {
        Show(row, "Backing up");
        backup::TBackupOptions options;
        const fs::path folder =
            fs::u8path(job_.destination) / fs::u8path(session::FolderNameOf(rows_[row].seat.label));
        options.destination = Utf8Of(folder);
        // The folder named in the result gets the platform's separators; the path given to the
        // backup stays as it was joined.
        seat.handle = seat.session->Backup(
            options, [ended, folder = Utf8Of(fs::path(folder).make_preferred())](
                         Result<backup::TJobResult> r) { ended(r, folder); });
    }
    // The state was set directly above, and Show reports only the row, so the summary needs its
    // own call.
    listener_.RowChanged(row);
    listener_.SummaryChanged();
}

// Builds the row's list of files and notes which names the calculator holds already. The row then
// sends at once or waits for the answer.
void ClassSet::PlanSend(std::size_t row, const session::Listing& top) {
    Seat& seat = *seats_[row];
    seat.items.clear();
    seat.inUse.clear();
    for (const std::string& file : job_.files) {
        session::PutItem item{file, {}, false};
        const std::string name = Utf8Of(fs::u8path(file).filename());
        // A name the calculator cannot take is refused by the session, on every calculator.
        if (const std::optional<std::string> calcName = CalcNameOf(name)) {
            const session::Entry* existing = session::FindEntry(top, *calcName);
            // Only a file counts as a name in use. A folder of the same name is not asked about,
            // and its item goes on without leave to replace.
            if (existing && !existing->IsDirectory()) seat.inUse.push_back(name);
            item.calcName = *calcName;
        }
        seat.items.push_back(std::move(item));
    }
    // Without a clash, or with the answer already given, there is nothing to wait for.
    if (seat.inUse.empty() || inUseAnswer_) return Send(row);
    // Set before MaybeAsk, which looks for rows that wait.
    seat.waitsForAnswer = true;
    Show(row, "Waiting for the answer about names in use");
    MaybeAsk();
}

void ClassSet::MaybeAsk() {
    // Asked once every calculator has been found and read, so that the question names them all;
    // those without the names go on meanwhile.
    if (question_ || inUseAnswer_) return;
    if (std::ranges::none_of(seats_, [](const auto& s) { return s->waitsForAnswer; })) return;
    for (std::size_t row = 0; row < rows_.size(); ++row)
        if (rows_[row].state == SeatState::Looking || seats_[row]->reading) return;
    AskInUse();
}

void ClassSet::AskInUse() {
    // One question for every calculator that holds a name.
    std::vector<std::string> names, seats;
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        const Seat& seat = *seats_[row];
        if (!seat.waitsForAnswer) continue;
        seats.push_back(rows_[row].seat.label);
        // Each name is listed once, in the order first met: rows with {a, b} and {b, c} give a, b,
        // c.
        for (const std::string& name : seat.inUse)
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    Question question;
    // Counted up, so that each question of this set has its own id.
    question.id = ++questions_;
    question.kind = QuestionKind::SetNamesInUse;
    question.names = names;
    // Cancel must stay first: Answer falls back on the first choice when it gets one that was not
    // offered.
    question.choices = {ChoiceKind::Cancel, ChoiceKind::Skip, ChoiceKind::Replace};
    question.holders = seats;
    question.of = static_cast<int>(rows_.size());
    question.title = Title();
    Word(question);
    // Stored before the listener is told, since the listener may read PendingQuestion at once.
    question_ = std::move(question);
    listener_.QuestionChanged();
}

void ClassSet::Answer(const Choice& choice) {
    if (!question_) return;
    // Worked out before the reset below, which takes the list of choices away.
    const ChoiceKind kind = std::find(question_->choices.begin(), question_->choices.end(),
                                      choice.kind) != question_->choices.end()
                                ? choice.kind
                                : question_->choices.front();
    question_.reset();
    listener_.QuestionChanged();
    if (kind == ChoiceKind::Cancel) {
        for (std::size_t row = 0; row < rows_.size(); ++row)
            if (seats_[row]->waitsForAnswer) {
                seats_[row]->waitsForAnswer = false;
                End(row, SeatState::Cancelled, "Cancelled");
            }
        return;
    }
    // Recorded before any row goes on, because Send reads it to choose between replacing and
    // skipping.
    inUseAnswer_ = kind;
    // The exchange clears the flag as it tests it, so a waiting row is sent once.
    for (std::size_t row = 0; row < rows_.size(); ++row)
        if (std::exchange(seats_[row]->waitsForAnswer, false)) Send(row);
}

// Sends the planned files, less those to be skipped. Reached from PlanSend when the row need not
// wait, or from Answer.
void ClassSet::Send(std::size_t row) {
    Seat& seat = *seats_[row];
    // False as well when no question was needed; the row then has no names in use, so nothing is
    // skipped.
    const bool replace = inUseAnswer_ == ChoiceKind::Replace;
    std::size_t skipped = 0;
    // Settles each file in use: Replace marks it, Skip drops it and counts it. Three files with
    // one in use and Skip leave two, and the row ends with "2 files sent (1 skipped: on the
    // calculator already)".
    std::erase_if(seat.items, [&](session::PutItem& item) {
        const std::string name = Utf8Of(fs::u8path(item.pcPath).filename());
        const bool inUse =
            std::find(seat.inUse.begin(), seat.inUse.end(), name) != seat.inUse.end();
        item.replace = inUse && replace;
        skipped += inUse && !replace;
        return inUse && !replace;
    });
    const std::string skippedText =
        skipped > 0 ? " (" + std::to_string(skipped) + " skipped: on the calculator already)" : "";
    // When every file was skipped the row still ends as done, without a transfer.
    if (seat.items.empty()) return End(row, SeatState::Done, "Nothing sent" + skippedText);
    Show(row, "Sending");
    // Counted now, because the list is moved away in the call below.
    const std::size_t count = seat.items.size();
    seat.handle = seat.session->Put(
        {}, std::move(seat.items), [this, row, count, skippedText](Result<session::Listing> r) {
            if (r.Ok())
                End(row, SeatState::Done, Files(count) + " sent" + skippedText);
            else if (seats_[row]->handle.Cancelled())
                End(row, SeatState::Cancelled, "Cancelled");
            else
                End(row, SeatState::Failed, r.Failure().Text());
        });
}

void ClassSet::End(std::size_t row, SeatState state, std::string result) {
    SeatRow& r = rows_[row];
    // The first end stands: a result that comes later changes neither the state nor the text.
    if (Ended(r.state)) return;
    r.state = state;
    r.doing = Words(state);
    r.result = std::move(result);
    r.cancelling = false;
    // Set outright because skipped files stay in the byte total: with 100 of 400 bytes skipped,
    // the reports alone would stop at 75.
    if (state == SeatState::Done) r.percent = 100;
    listener_.RowChanged(row);
    listener_.SummaryChanged();
    // The last calculator looked for may be what the question waited for.
    MaybeAsk();
}

void ClassSet::Show(std::size_t row, std::string doing) {
    // While a cancel is under way, late captions must not overwrite "Cancelling…".
    if (Ended(rows_[row].state) || rows_[row].cancelling) return;
    rows_[row].doing = std::move(doing);
    listener_.RowChanged(row);
}

void ClassSet::Progress(std::size_t row, std::int64_t done, std::int64_t total) {
    if (total <= 0 || Ended(rows_[row].state)) return;
    // Multiplied before dividing, as whole numbers would otherwise give 0 until the end. The cap
    // holds if more bytes go than were counted: 450 of 400 gives 112, shown as 100.
    rows_[row].percent = static_cast<int>(std::min<std::int64_t>(100, done * 100 / total));
    listener_.RowChanged(row);
}

void ClassSet::Cancel(std::size_t row) {
    if (row >= rows_.size() || Ended(rows_[row].state)) return;
    Seat& seat = *seats_[row];
    // A waiting row has no operation whose result could end it, so it ends here.
    if (std::exchange(seat.waitsForAnswer, false)) {
        End(row, SeatState::Cancelled, "Cancelled");
        // The question stays for the others that wait, and goes when none does.
        if (question_ &&
            std::ranges::none_of(seats_, [](const auto& s) { return s->waitsForAnswer; })) {
            question_.reset();
            listener_.QuestionChanged();
        }
        return;
    }
    // The row does not end yet. End comes with the operation's own result, whose callback asks
    // this handle whether it was cancelled.
    seat.handle.Cancel();
    rows_[row].doing = "Cancelling\u2026";
    rows_[row].cancelling = true;
    listener_.RowChanged(row);
}

void ClassSet::CancelAll() {
    // Cancel passes over rows that have ended.
    for (std::size_t row = 0; row < rows_.size(); ++row) Cancel(row);
}

// May run twice, from the view and then from the destructor, as resetting an empty pointer does
// nothing. Rows keep their last state, and no row can start work afterwards, since Begin and Send
// go through the session.
void ClassSet::LetGo() {
    for (const auto& seat : seats_) seat->session.reset();
}

}  // namespace kalix::window
