/*
 * Keeps the state behind a window that browses a calculator's folders, and turns what the user
 * asks for into session calls. Most calls take a callback made by Ended, which counts the core as
 * busy until the result has been handled; results change the fields, and Post tells the listener
 * which parts to look at again. Sends and fetches are planned in a shared Put or Fetch that is
 * handed from step to step, so a question can stop the plan and its answer takes it up at the same
 * index. Close ends the session while the core lives on, which is why methods test session_ first.
 */
#include "window/WindowCore.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>
#include <variant>

#include "backup/FileNames.h"
#include "session/ObjectFile.h"
#include "support/Latin1.h"
#include "window/CommandTable.h"
#include "window/Names.h"

namespace kalix::window {

namespace fs = std::filesystem;
using session::Entry;
using session::Error;
using session::ErrorKind;
using session::Folder;
using session::Listing;

namespace {

// The leading space parts it from the device's name, which Title() puts in front.
constexpr char kTitle[] = " Tethra Kit";
constexpr char kLineLostText[] = "The line to the calculator was lost";

// The first line of an error, as the status bar keeps it.
std::string ShortText(const Error& error) {
    // Without a line break find gives npos, and substr then takes the whole text.
    std::string text = error.Text().substr(0, error.Text().find('\n'));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
    return text;
}

// A folder's own name as the tree shows it; the top is the device.
std::string ShownName(const session::Folder& folder, const std::string& deviceName) {
    // A folder is the list of names that lead to it from the top, so the top itself is the empty
    // list and has no last name to show.
    return folder.empty() ? deviceName : Latin1ToUtf8(folder.back());
}

std::string LocalPath(const fs::path& path) {
    return path.string();
}

}  // namespace

// A send of PC files and folders into one calculator folder, as it is planned and asked about.
struct WindowCore::Put {
    // SendFilesTo fills in the PC side, PlanPut and AskNames the calculator name, AskInUse the
    // replace and skip marks; SendPut then sends what is left. The items keep their indexes until
    // the last question is answered.
    struct Item {
        std::string pcPath;
        std::string fileName;  // UTF-8
        // Empty until PlanPut (folders) or AskNames (files) has settled it. Every item has one
        // before AskInUse looks for names in use.
        std::string calcName;  // Latin-1
        bool folder = false;
        bool replace = false;
        bool skip = false;
    };
    Folder folder;
    std::vector<Item> items;
    Listing listing;  // the session's listing of the folder, which every name is checked against
    bool wait = true;
    // Set once the user has answered for all; AskInUse then applies it to the later names in use
    // without asking.
    std::optional<ChoiceKind> forAll;
};

// A fetch of calculator objects and folders into one PC folder.
struct WindowCore::Fetch {
    // The path is worked out before anything is asked, and only a "keep both" answer changes it.
    // The entry is a copy, so a new listing of the folder does not disturb a fetch under way.
    struct Item {
        Entry entry;
        std::string pcPath;
        bool skip = false;
    };
    Folder folder;
    std::string pcFolder;
    std::vector<Item> items;
    std::optional<ChoiceKind> forAll;
    // Gets the PC paths when everything has arrived, and nullopt when the user cancels, a step
    // fails or every item was skipped.
    std::function<void(std::optional<std::vector<std::string>>)> done;
    bool wait = false;
};

WindowCore::WindowCore(session::Deliver deliver, Listener& listener, CoreOptions options)
    : listener_(listener), options_(std::move(options)) {
    session::Observer observer;
    observer.status = [this](const std::string& text) {
        status_ = text;
        listener_.LinkText(text);
        Post(changed::kStatus);
    };
    observer.transferStarted = [this](const std::string& caption) {
        listener_.TransferStarted(caption);
        // A copy made again shows its try in the operations list.
        Post(changed::kOperations);
    };
    observer.transferReport = [this](const session::TransferReport& report) {
        listener_.TransferReport(report);
    };
    observer.transferEnded = [this](bool succeeded) { listener_.TransferEnded(succeeded); };
    observer.transferCounted = [this](const session::TransferCounts& counts) {
        // Adds up over several transfers until ShowReady takes the sum: 2 blocks sent again in one
        // file and 3 in the next show as 5. An empty text leaves the status as it is.
        lineSentAgain_ += counts.blocksSentAgain;
        session::TransferCounts sum = counts;
        sum.blocksSentAgain = lineSentAgain_;
        if (const std::string text = session::LineStatusText(sum); !text.empty()) SetStatus(text);
    };
    observer.notice = [this](const std::string& text) {
        // Told once a line: it stays up until dismissed, where the next status would replace it.
        notice_ = text;
        SetStatus(text);
    };
    observer.job = [this](const backup::TJobProgress& progress) {
        jobProgress_ = progress;
        listener_.JobProgress(progress);
    };
    observer.queue = [this](int, const std::string&) { Post(changed::kOperations); };
    // What the session hands over after the core is gone (queued before its end) is dropped.
    deliver_ = [alive = alive_, deliver = std::move(deliver)](std::function<void()> call) {
        // The flag is shared with each queued call and read when the call runs, not when it is
        // queued, so a call that was waiting while the core went away finds it false.
        deliver([alive, call = std::move(call)] {
            if (*alive) call();
        });
    };
    // deliver_ is copied, not moved: CheckAfterFailure hands its own thread's report over by the
    // same way.
    session_ = std::make_unique<session::Session>(deliver_, std::move(observer));
    if (options_.portLister) session_->SetPortLister(options_.portLister);
}

WindowCore::~WindowCore() {
    *alive_ = false;
    // The flag goes down first, so that what the session still hands over while it ends is dropped
    // instead of reaching a core that is half gone.
    session_.reset();
}

void WindowCore::Close() {
    // The session's thread ends first: nothing it still delivers reaches the view.
    session_.reset();
    walkHandle_ = {};
    info_ = {};
}

// Takes changed:: bits joined with |. They say which parts are new, not what they hold, so the
// fields have to be set before this is called.
void WindowCore::Post(unsigned what) {
    // Most changes move what a command may do.
    listener_.Changed(what | changed::kCommands);
}

// Each call needs one End. Ended pairs them for a session call, BeginCheck and EndCheck for as
// long as a check is open.
void WindowCore::Begin() {
    ++busy_;
}

// Only the last operation to end clears the wait text and reports idle. A callback that starts a
// follow-up raises the count before its own End lowers it (1, 2, 1, 0), so a chain of steps counts
// as one stretch of work.
void WindowCore::End() {
    if (--busy_ > 0) return;
    wait_.clear();
    Post(changed::kStatus);
    listener_.Idle();
}

template <class T>
session::Callback<T> WindowCore::Ended(std::function<void(T&)> done,
                                       std::function<void(const Error&)> failed) {
    // Counted when the callback is made, not when it runs: whoever calls Ended must hand the
    // result to a session call that answers once, or the count never comes down again.
    Begin();
    return [this, done = std::move(done), failed = std::move(failed)](session::Result<T> result) {
        if (result.Ok()) {
            if (done) done(result.Value());
        } else {
            const Error& error = result.Failure();
            // The order matters. NoteFailure sets the status text first, as AfterFailedChange
            // reads it; the failed callback then puts the fields right; only after that is the
            // listener told, and it finds the state settled.
            const bool report = NoteFailure(error);
            if (failed) failed(error);
            if (report) listener_.Failed(error);
        }
        // Last, so that whatever the callbacks have started is already counted.
        End();
    };
}

// Sets the status text for a failure and says whether the listener is to be told as well. The
// order of the tests decides: a quiet connect reports nothing whatever the error is, and a
// cancelled operation is no failure to the user.
bool WindowCore::NoteFailure(const Error& error) {
    wait_.clear();
    if (quiet_) {
        status_ = ShortText(error);
        Post(changed::kStatus);
        return false;
    }
    if (error.Kind() == ErrorKind::Cancelled) {
        status_ = "Cancelled";
        Post(changed::kStatus);
        return false;
    }
    // The first operation that finds the line gone changes the whole state. One that fails the
    // same way afterwards finds the core no longer connected and goes on below with its own text.
    if (error.Kind() == ErrorKind::LineLost && Connected()) {
        LineLost();
        return true;
    }
    status_ = ShortText(error);
    Post(changed::kStatus);
    return true;
}

void WindowCore::Ask(Question question, std::function<void(const Choice&)> answered) {
    question.id = ++questions_;
    Word(question);
    // question_ and answered_ belong together: they are set here and taken away together, by
    // Answer or by a job that ends while its question is open.
    question_ = std::move(question);
    answered_ = std::move(answered);
    Post(changed::kQuestion);
}

// Hands the user's answer to whatever waits for it. An answer that comes when no question is open,
// such as a second click, does nothing.
void WindowCore::Answer(const Choice& choice) {
    if (!question_) return;
    const Question asked = *question_;
    // Question and callback are taken out before the callback runs, because it may ask the next
    // question at once, as AskNames does for the next file. Clearing them afterwards would wipe
    // out that new question.
    std::function<void(const Choice&)> answered = std::move(answered_);
    question_.reset();
    answered_ = nullptr;
    // An answer outside the choices offered is taken as the first, the safest.
    Choice taken = choice;
    // So the order of choices is a rule for whoever asks: there must be at least one, and the
    // first must be the one that changes nothing, such as Cancel, KeepRunning or KeepWorking.
    if (std::find(asked.choices.begin(), asked.choices.end(), choice.kind) == asked.choices.end())
        taken.kind = asked.choices.front();
    Post(changed::kQuestion);
    if (answered) answered(taken);
}

// Unlike SetStatus this also fills wait_, which stays until the last operation ends or one fails.
void WindowCore::SetWait(const std::string& text) {
    wait_ = text;
    status_ = text;
    Post(changed::kStatus);
}

void WindowCore::ShowReady() {
    // A bad line is worth more than "Ready" once: the user may want another cable.
    session::TransferCounts counts;
    // Takes the sum and sets it to zero in one step, so the next copy starts its own count and a
    // bad line is shown one time only.
    counts.blocksSentAgain = std::exchange(lineSentAgain_, 0);
    const std::string line = session::LineStatusText(counts);
    SetStatus(line.empty() ? std::string("Ready") : line);
}

void WindowCore::SetStatus(const std::string& text) {
    status_ = text;
    Post(changed::kStatus);
}

void WindowCore::DismissNotice() {
    notice_.clear();
    Post(changed::kStatus);
}

// The texts that hold only for a line that stands are dropped with it. On Connected, memory_ keeps
// what it had until ReadFreeMemory brings the new figure.
void WindowCore::SetConnection(ConnectionState state) {
    connection_ = state;
    if (state != ConnectionState::Connected) {
        memory_ = state == ConnectionState::Connecting ? "" : "Not connected";
        foundPort_.clear();
    }
    Post(changed::kConnection | changed::kStatus);
}

// ---- Connection

void WindowCore::Connect(session::PortChoice port, session::LineSpeed speed, bool quiet,
                         std::function<void()> then) {
    if (!session_) return;
    // Before anything else: a walk belongs to the old line, and its late reports must not land in
    // the tree of the new one.
    StopWalk();
    quiet_ = quiet;
    speed_ = speed;
    const bool closing = std::holds_alternative<session::NoPort>(port);
    // Closing is asked for with NoPort. port_ keeps the last real choice through it.
    if (!closing) port_ = port;
    closedByChoice_ = closing;
    SetConnection(closing ? ConnectionState::NotConnected : ConnectionState::Connecting);
    SetWait(closing ? std::string("Disconnecting\u2026")
            : std::holds_alternative<session::AutoPort>(port)
                ? std::string("Looking for the calculator\u2026")
                : "Connecting to " + session::ShownPort(port) + "\u2026");
    session_->Connect(port, speed,
                      Ended<session::ConnectionInfo>(
                          [this, closing, port, then](session::ConnectionInfo& info) {
                              // Off before anything else is started, so that failures after the
                              // connect itself are reported again.
                              quiet_ = false;
                              info_ = info;
                              // Runs for a disconnect too. BeginCheck relies on that: its window
                              // opens once the port has been let go.
                              if (then) then();
                              if (closing) {
                                  // What was shown stays readable.
                                  status_ = "Not connected";
                                  // SetConnection writes "Not connected" into memory_, so memory_
                                  // has to be emptied after this call, not before it.
                                  SetConnection(ConnectionState::NotConnected);
                                  // Asked for: no line is no failure to report.
                                  memory_.clear();
                                  Post(changed::kStatus);
                                  return;
                              }
                              SetConnection(ConnectionState::Connected);
                              // An old finding would be wrong now.
                              ++checkGeneration_;
                              // Posted only when there was a finding to take away.
                              if (lastCheck_) {
                                  lastCheck_.reset();
                                  Post(changed::kCheck);
                              }
                              if (std::holds_alternative<session::AutoPort>(port)) {
                                  // Only a search has something to tell here; with a chosen port
                                  // the user already knows it.
                                  foundPort_ = info.port;
                                  Post(changed::kConnection);
                              }
                              // The top folder is shown, as a file manager starts.
                              shown_ = Folder{};
                              // Goes together with shown_: while it is Reading, Listed takes no
                              // selection over from the rows that stood there before.
                              state_ = FolderState::Reading;
                              rows_.clear();
                              selected_.clear();
                              SetWait("Reading " + options_.deviceName + "\u2026");
                              Post(changed::kFolder | changed::kTree | changed::kSelection);
                              // The free memory and the walk wait for the top folder, so the user
                              // sees it first. If it cannot be read, neither is started.
                              ReadFolder({}, session::Freshness::Fresh, [this] {
                                  ReadFreeMemory([this] { ShowConnectedState(); });
                                  StartWalk();
                              });
                          },
                          [this, then, port, speed](const Error& error) {
                              // Only now, because NoteFailure has run before this and needed the
                              // flag to keep a quiet attempt silent.
                              quiet_ = false;
                              info_ = {};
                              // A failed disconnect is already in this state and is not posted
                              // again.
                              if (connection_ == ConnectionState::Connecting)
                                  SetConnection(ConnectionState::NotConnected);
                              CheckAfterFailure(port, speed, error);
                              if (then) then();
                          }));
}

WelcomePanel WindowCore::Welcome() const {
    WelcomePanel panel;
    const bool lost = connection_ == ConnectionState::LineLost;
    // Hidden while connected or connecting. It also stays hidden after a disconnect the user asked
    // for while rows are still there, as it would cover a list that is meant to stay readable.
    panel.shown = !Connected() && connection_ != ConnectionState::Connecting &&
                  !(closedByChoice_ && !rows_.empty());
    const std::string reconnect = "Press Reconnect (the cable button above, or File > " +
                                  PlainLabel(RowOf(Command::Reconnect).label) + ").";
    if (lost) {
        panel.title = kLineLostText;
        panel.steps = {"Check the cable between the calculator and this computer.",
                       "On the calculator, check that its XModem server still runs, or start it "
                       "again: press RShift then RightArrow.",
                       reconnect};
    } else {
        panel.title = "No calculator is connected";
        panel.steps = {"Connect the calculator's cable to this computer.",
                       "On the calculator, start its XModem server: press RShift then RightArrow.",
                       reconnect};
    }
    // The steps are fixed; only this part depends on what a check has found, and a check without a
    // problem adds nothing.
    if (lastCheck_)
        if (const session::Finding* problem = lastCheck_->FirstProblem()) panel.found = *problem;
    panel.statusHint = "The status bar below says what the last attempt found.";
    panel.checkHint = "looks for what stands in the way.";
    return panel;
}

// ---- Why no calculator

session::CheckSetup WindowCore::CheckSetupFor(session::PortChoice port,
                                              session::LineSpeed speed) const {
    session::CheckSetup setup;
    // A check must have somewhere to look, so no port becomes a search over the ports.
    setup.port = std::holds_alternative<session::NoPort>(port) ? session::AutoPort{} : port;
    setup.speed = speed;
    setup.portLister = options_.portLister;
    return setup;
}

void WindowCore::CheckAfterFailure(const session::PortChoice& port, session::LineSpeed speed,
                                   const Error& error) {
    // A disconnect has no calculator to look for, and a cancelled attempt needs no explanation.
    if (!options_.checkAfterFailure || std::holds_alternative<session::NoPort>(port) ||
        error.Kind() == ErrorKind::Cancelled)
        return;
    session::CheckSetup setup = CheckSetupFor(port, speed);
    // The machine's side only: the user may press Reconnect at once, and the line is theirs.
    setup.probeLine = false;
    // The failed attempt goes along with its error, so the check can take it into account.
    setup.attempt = session::FailedAttempt{port, speed, error};
    // Each new attempt takes a new number. A report carries the number it was started under and is
    // dropped when that is no longer the latest.
    const int generation = ++checkGeneration_;
    // Assigning to a jthread that still runs asks it to stop and waits for its end, so an earlier
    // check is over before this line is done. The stop token handed to the hooks is what lets it
    // end early.
    failureCheck_ = std::jthread(
        [this, setup = std::move(setup), generation, deliver = deliver_](std::stop_token stop) {
            session::CheckHooks hooks;
            hooks.stopRequested = [stop] { return stop.stop_requested(); };
            session::CheckReport report = session::CheckConnection(setup, hooks);
            // The thread itself touches no field of the core. It works on its own copies, and the
            // fields are read and written only in the delivered call.
            deliver([this, generation, report = std::move(report)] {
                // A newer attempt, or a calculator found meanwhile, makes this one old news.
                if (generation != checkGeneration_ || Connected() || report.cancelled) return;
                lastCheck_ = report;
                Post(changed::kCheck);
            });
        });
}

void WindowCore::BeginCheck(session::PortChoice port, session::LineSpeed speed,
                            std::function<void(const session::CheckSetup&)> open) {
    if (!session_) return;
    // Remembered for EndCheck, which connects to it again. No port becomes a search here as well.
    checkPort_ = std::holds_alternative<session::NoPort>(port) ? session::AutoPort{} : port;
    // Has to be read before Connect below, which changes the state at once.
    checkHadLine_ = Connected();
    ++checkGeneration_;
    // Answered by the End in EndCheck. It holds the count above zero after the disconnect has
    // finished, so the window does not turn idle while the check is open.
    Begin();
    const session::CheckSetup setup = CheckSetupFor(port, speed);
    // The line is closed first, as the check needs the port for itself. Connect calls this on
    // failure too, so the check opens either way.
    Connect(session::NoPort{}, speed, false, [setup, open = std::move(open)] {
        // The check's window counts as an operation of the window until it closes.
        if (open) open(setup);
    });
}

void WindowCore::EndCheck(const session::CheckReport& report) {
    // A check that was cancelled or found nothing leaves the earlier finding in place.
    if (!report.cancelled && !report.findings.empty()) {
        lastCheck_ = report;
        Post(changed::kCheck);
    }
    // Connects again when there was a line before the check or the calculator answered during it.
    // This comes before End, so the new operation is counted first and the window does not go idle
    // in between.
    if (session_ && (checkHadLine_ || report.CalculatorAnswered())) Connect(checkPort_, speed_);
    End();
}

// Used as the last step after a read. Without the test, a line lost in the meantime would have its
// message written over by the version text.
void WindowCore::ShowConnectedState() {
    if (!Connected()) return;
    status_ = info_.version;
    Post(changed::kStatus);
}

// Does its work once: after the first call the core is no longer connected. The rows stay, so the
// user can still read what was shown.
void WindowCore::LineLost() {
    if (!Connected()) return;
    StopWalk();
    info_ = {};
    status_ = kLineLostText;
    SetConnection(ConnectionState::LineLost);
}

// The figure is a side matter, so the next step runs whether or not it could be read. A failure is
// still noted and reported by Ended.
void WindowCore::ReadFreeMemory(std::function<void()> then) {
    if (!session_) return;
    session_->FreeMemory(Ended<std::string>(
        [this, then](std::string& text) {
            memory_ = "Free mem: " + text;
            Post(changed::kStatus);
            if (then) then();
        },
        [then](const Error&) {
            if (then) then();
        }));
}

// Reads the whole tree in the background. It does not go through Ended, so it neither counts as
// busy nor reports its failures; both callbacks below look after themselves.
void WindowCore::StartWalk() {
    StopWalk();
    if (!options_.walkAfterConnect || !session_) return;
    walking_ = true;
    walk_ = "Reading the tree\u2026";
    Post(changed::kStatus);
    // A walk stopped for a new one may still report; only the last one's reports count.
    const int generation = ++walkGeneration_;
    walkHandle_ = session_->Walk(
        {},
        [this, generation](const session::WalkReport& report) {
            if (generation != walkGeneration_) return;
            walk_ = "Reading the tree: " + std::to_string(report.listed) + " of " +
                    std::to_string(report.known) + " folders";
            // The reports fill the tree and, where the folder is the one shown, its rows too.
            Listed(report.folder, report.listing);
        },
        [this, generation](session::Result<session::Nothing> result) {
            if (generation != walkGeneration_) return;
            walking_ = false;
            walk_ = result.Ok() ? "Tree read" : "";
            Post(changed::kStatus);
            // Nobody asked for the walk: only a line that is gone is worth telling.
            if (!result.Ok() && result.Failure().Kind() == ErrorKind::LineLost) LineLost();
        });
}

// Does nothing harmful when no walk runs. Raising the number makes reports already on their way
// count as old, the closing one included, so the walk's fields are reset here and not left to that
// callback.
void WindowCore::StopWalk() {
    walkHandle_.Cancel();
    walkHandle_ = {};
    ++walkGeneration_;
    walking_ = false;
    walk_.clear();
}

// ---- The folder shown

void WindowCore::Listed(const Folder& folder, const Listing& listing) {
    // Takes in a listing wherever it comes from: a read, the walk, or the end of a change. Each
    // one is news for the tree; the rows change only when it is the folder shown.
    unsigned what = changed::kTree | changed::kStatus;
    // With no folder shown this is false even for the top folder, whose path is empty but is still
    // a value.
    if (shown_ == folder) {
        // The selection keeps the names that are still there.
        std::vector<std::string> kept;
        if (state_ == FolderState::Listed)
            for (std::size_t i = 0; i < rows_.size(); ++i)
                if (Selected(i)) kept.push_back(rows_[i].calcName);
        // From here on old row indexes mean nothing. The marks go over by name: with B marked in
        // A, B, C and A deleted, B moves from row 1 to row 0 and stays marked.
        rows_ = listing;
        selected_.assign(rows_.size(), false);
        for (std::size_t i = 0; i < rows_.size(); ++i)
            selected_[i] = std::find(kept.begin(), kept.end(), rows_[i].calcName) != kept.end();
        state_ = FolderState::Listed;
        what |= changed::kFolder | changed::kSelection;
    }
    Post(what);
}

void WindowCore::ReadFolder(const Folder& folder, session::Freshness freshness,
                            std::function<void()> then) {
    // The next step runs only after a successful read. On failure the chain ends here, with the
    // error already reported.
    if (!session_) return;
    session_->List(folder,
                   Ended<Listing>(
                       [this, folder, then](Listing& listing) {
                           Listed(folder, listing);
                           if (then) then();
                       },
                       [this, folder](const Error&) {
                           // A folder that could not be read shows nothing of another.
                           if (shown_ == folder && state_ == FolderState::Reading) {
                               state_ = FolderState::None;
                               Post(changed::kFolder);
                           }
                       }),
                   freshness);
}

void WindowCore::ShowFolder(const Folder& folder) {
    if (!session_) return;
    const bool same = shown_ == folder;
    shown_ = folder;
    // Works without a line as well: folders read earlier can still be opened after a disconnect.
    if (const std::optional<Listing> kept = session_->CachedListing(folder)) {
        // Listed carries marks over by name when the state is Listed. Without this, an object
        // marked in the old folder would mark one of the same name in the new folder.
        if (!same) {
            rows_.clear();
            selected_.clear();
        }
        Listed(folder, *kept);
        // rfind from position 0 tests only the start of the text. A wait for a folder's reading is
        // over, as this one needs none; a wait for a copy or a deletion stays.
        if (wait_.rfind("Reading ", 0) == 0) wait_.clear();
        ShowConnectedState();
        return;
    }
    // Never another folder's rows: nothing until this one's listing has come.
    rows_.clear();
    // Cleared with the rows, since both are indexed alike.
    selected_.clear();
    state_ = FolderState::Reading;
    Post(changed::kFolder | changed::kSelection);
    if (!Connected()) return;
    SetWait("Reading " + ShownName(folder, options_.deviceName) + "\u2026");
    ReadFolder(folder, session::Freshness::Cached, [this] { ShowConnectedState(); });
}

// No folder shown is not the same as the top folder: shown_ is empty here, whereas the top is a
// value with no names in it.
void WindowCore::ClearFolder() {
    shown_.reset();
    state_ = FolderState::None;
    rows_.clear();
    selected_.clear();
    Post(changed::kFolder | changed::kSelection);
}

void WindowCore::Refresh() {
    if (!session_) return;
    // Nothing to read on a line that is gone: the user hears so, and what helps.
    if (connection_ == ConnectionState::LineLost) {
        // Nothing is sent. The short text goes to the status bar, the longer one with the remedy
        // to the listener.
        SetStatus(kLineLostText);
        listener_.Failed(Error(ErrorKind::LineLost,
                               std::string(kLineLostText) +
                                   ". Check the cable and that the calculator's XModem server "
                                   "runs, then press Reconnect",
                               false));
        return;
    }
    // Without a line the session's own error says so: the view reports it.
    if (!shown_ || !Connected()) return ReadFreeMemory([this] { ShowConnectedState(); });
    SetWait("Reading " + ShownName(*shown_, options_.deviceName) + "\u2026");
    // Fresh, so that changes made on the calculator itself are seen. The free memory follows only
    // when the folder could be read.
    ReadFolder(*shown_, session::Freshness::Fresh,
               [this] { ReadFreeMemory([this] { ShowConnectedState(); }); });
}

void WindowCore::GoUp() {
    // The path without its last name: {A, B} leads to {A}, and {A} to the top. The top has nothing
    // above it.
    if (shown_ && !shown_->empty()) ShowFolder(Folder(shown_->begin(), shown_->end() - 1));
}

void WindowCore::OpenRow(std::size_t row) {
    // The index comes from the view and may be older than the rows, so it is checked along with
    // the kind.
    if (!shown_ || row >= rows_.size() || !rows_[row].IsDirectory()) return;
    Folder inside = *shown_;
    inside.push_back(rows_[row].calcName);
    ShowFolder(inside);
}

// Says why the list has no rows. A folder that failed to read gets no text, since calling it empty
// would be wrong.
std::string WindowCore::EmptyText() const {
    if (!rows_.empty() || !shown_) return {};
    if (state_ == FolderState::Reading)
        return "Reading " + ShownName(*shown_, options_.deviceName) + "\u2026";
    if (state_ == FolderState::Listed) return "This folder is empty";
    return {};
}

std::string WindowCore::Title() const {
    const std::string program = options_.deviceName + kTitle;
    if (!shown_ || !Connected()) return program;
    return ShownName(*shown_, options_.deviceName) + " \u2013 " + program;
}

// Shares its name with the method that takes in a listing, but only hands on what the session has
// cached and changes no field.
std::optional<Listing> WindowCore::Listed(const Folder& folder) const {
    if (!session_) return std::nullopt;
    return session_->CachedListing(folder);
}

// ---- Selection

void WindowCore::Select(const std::vector<std::size_t>& rows) {
    // Replaces the whole selection. Rows beyond the list are passed over, as the view's indexes
    // may be older than the rows.
    selected_.assign(rows_.size(), false);
    for (const std::size_t row : rows)
        if (row < rows_.size()) selected_[row] = true;
    Post(changed::kSelection);
}

void WindowCore::SetSelected(std::size_t row, bool selected) {
    if (row >= rows_.size()) return;
    // Gives each row its mark before one is set, so the index below lies within range.
    selected_.resize(rows_.size(), false);
    // Nothing is posted when nothing changes, so a view that answers a change by setting the same
    // row again does not start an endless round.
    if (selected_[row] == selected) return;
    selected_[row] = selected;
    Post(changed::kSelection);
}

void WindowCore::SelectAll() {
    selected_.assign(rows_.size(), true);
    Post(changed::kSelection);
}

void WindowCore::InvertSelection() {
    // Rows without a mark count as not selected, so they have to be there before the flip turns
    // them on.
    selected_.resize(rows_.size(), false);
    selected_.flip();
    Post(changed::kSelection);
}

bool WindowCore::Selected(std::size_t row) const {
    return row < selected_.size() && selected_[row];
}

std::size_t WindowCore::SelectedCount() const {
    return static_cast<std::size_t>(std::count(selected_.begin(), selected_.end(), true));
}

// Gives copies in the order of rows_, not in the order a view may have sorted them into. They stay
// valid when a new listing replaces the rows.
std::vector<Entry> WindowCore::SelectedEntries() const {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (Selected(i)) entries.push_back(rows_[i]);
    return entries;
}

// Whole kilobytes, rounded down, and only above 1024: 1024 gives "1024B", 1025 and 2047 both give
// "1KB", 2048 gives "2KB".
std::string SizeText(std::int32_t totalBytes) {
    constexpr std::int32_t kKilo = 1024;
    if (totalBytes > kKilo) return std::to_string(totalBytes / kKilo) + "KB";
    return std::to_string(totalBytes) + "B";
}

// Less than a minute counts as one: 20 gives "1mn : 0s", 125 gives "2mn : 5s".
std::string TimeText(std::int32_t seconds) {
    constexpr std::int32_t kShortest = 60;
    seconds = std::max(seconds, kShortest);
    return std::to_string(seconds / 60) + "mn : " + std::to_string(seconds % 60) + "s";
}

std::int32_t EstimatedSeconds(std::int32_t totalBytes, int bitsPerSecond) {
    constexpr int kBitsPerByte = 10;  // 8 data bits with a start and a stop bit
    const int bytesPerSecond = bitsPerSecond / kBitsPerByte;
    // At 9600 bits a second this is 960 bytes a second, so 96000 bytes take 100 seconds; parts of
    // a second are dropped. Speeds below 10 come out as 0 bytes a second and would otherwise
    // divide by zero.
    return bytesPerSecond > 0 ? totalBytes / bytesPerSecond : 0;
}

SelectionFigures WindowCore::Figures(session::LineSpeed speed) const {
    SelectionFigures figures;
    for (const Entry& entry : SelectedEntries()) {
        figures.names.push_back(entry.displayName);
        figures.bytes += entry.size;
    }
    // The dialog's figures are 32-bit, as they always were.
    const auto bytes = static_cast<std::int32_t>(
        std::min<std::int64_t>(figures.bytes, std::numeric_limits<std::int32_t>::max()));
    // Time and size text both come from the capped number, while figures.bytes keeps the full sum.
    figures.seconds = EstimatedSeconds(bytes, session::BitsPerSecond(speed));
    figures.sizeText = SizeText(bytes);
    figures.timeText = TimeText(figures.seconds);
    return figures;
}

// ---- Commands

CommandState WindowCore::State(Command command) const {
    const auto no = [](std::string why) { return CommandState{false, std::move(why)}; };
    const CommandState yes{true, {}};
    const std::size_t selected = SelectedCount();
    // The tests run from the general to the particular, and the first that fails gives the reason
    // shown. This switch settles the commands that need no line; after it come the session and the
    // line, and the second switch deals with commands on a working line. A new command that needs
    // no line has to be added here, or it is refused while nothing is connected.
    switch (command) {
        case Command::Reconnect:
        case Command::SendToAll:
        case Command::BackUpAll:
        case Command::CheckConnection:
        case Command::Close:
        case Command::SelectAll:
        case Command::InvertSelection:
        case Command::VerifyAfterCopy:
        case Command::ToolBar:
        case Command::StatusBar:
        case Command::LargeIcons:
        case Command::SmallIcons:
        case Command::List:
        case Command::Details:
        case Command::Help:
        case Command::About:
            return yes;
        case Command::Properties:
            return selected > 0 ? yes : no("Nothing is selected");
        default:
            break;
    }
    if (!session_) return no("The window is closing");
    // On a lost line F5 is still there to say so.
    if (connection_ == ConnectionState::LineLost && command == Command::Refresh) return yes;
    if (connection_ == ConnectionState::LineLost) return no(kLineLostText);
    if (!Connected()) return no("No calculator is connected");
    switch (command) {
        case Command::Up:
            return shown_ && !shown_->empty() ? yes : no("The top folder has no folder above it");
        case Command::Copy:
        case Command::CopyToFolder:
        case Command::Delete:
            return selected > 0 ? yes : no("Nothing is selected");
        case Command::Rename:
            return selected == 1 ? yes : no("Select one object to rename");
        case Command::Paste:
            // Paste needs files on the clipboard and then, like the two commands below, a folder
            // to put them in.
            if (!clipboardHasFiles_) return no("The clipboard holds no files");
            [[fallthrough]];
        case Command::NewFolder:
        case Command::SendFiles:
            return shown_ ? yes : no("No folder is shown");
        default:
            return yes;
    }
}

// True means that the core has taken the command, not that it did something: the methods called
// here make their own tests and may return at once. False leaves the command to the caller.
bool WindowCore::Run(Command command) {
    switch (command) {
        case Command::Delete:
            DeleteSelected();
            return true;
        case Command::NewFolder:
            NewFolder();
            return true;
        case Command::Up:
            GoUp();
            return true;
        case Command::Refresh:
            Refresh();
            return true;
        default:
            return false;
    }
}

void WindowCore::SetClipboardHasFiles(bool has) {
    if (clipboardHasFiles_ == has) return;
    clipboardHasFiles_ = has;
    Post(changed::kCommands);
}

// ---- Texts

std::vector<session::OperationInfo> WindowCore::Operations() const {
    // After Close there is nothing left to list, so the texts made from this come out empty.
    if (!session_) return {};
    return session_->Operations();
}

std::string WindowCore::OperationState(const session::OperationInfo& operation,
                                       std::chrono::steady_clock::time_point now) {
    // A waiting operation is neither running nor owed time, so this comes first. The number of the
    // try is shown only from the second one on.
    if (!operation.running) return "waiting";
    if (!operation.owed)
        return operation.attempt > 1 ? "running, try " + std::to_string(operation.attempt) +
                                           " of " + std::to_string(session::kCopyTries)
                                     : "running";
    // Rounded up and never below 1: with 2.3 seconds left it says 3, and when the time is already
    // over it stays at 1 until the operation has really gone.
    const auto left = std::chrono::ceil<std::chrono::seconds>(operation.owed->since +
                                                              operation.owed->length - now);
    return "cancelled, finishing: " + std::to_string(std::max<long long>(1, left.count())) +
           " s left";
}

std::vector<OperationRow> WindowCore::OperationRows() const {
    std::vector<OperationRow> rows;
    // Taken once, so that the seconds in all rows are counted from the same moment.
    const auto now = std::chrono::steady_clock::now();
    for (const session::OperationInfo& operation : Operations())
        rows.push_back(
            {operation.id, operation.what + " (" + OperationState(operation, now) + ")"});
    return rows;
}

bool WindowCore::Counting() const {
    const std::vector<session::OperationInfo> operations = Operations();
    // True while some row shows seconds left. That text changes with the clock alone, without a
    // Post, so it has to be asked for again as time passes.
    return std::ranges::any_of(operations,
                               [](const session::OperationInfo& o) { return o.owed.has_value(); });
}

std::string WindowCore::OperationsText() const {
    // The walk's own steps show in their text; here what the user asked for.
    int asked = 0;
    std::string runs;
    for (const session::OperationInfo& operation : Operations()) {
        if (operation.background) continue;
        // Later operations are only counted; the text tells of the first. With three asked for, it
        // ends in "(2 more waiting)".
        if (asked++ > 0) continue;
        runs = operation.what;
        // A cancelled copy is not silently "running": the calculator is owed its wind-down.
        if (operation.owed)
            runs += " (" + OperationState(operation, std::chrono::steady_clock::now()) + ")";
    }
    if (asked <= 1) return runs;
    return runs + " (" + std::to_string(asked - 1) + " more waiting)";
}

// Returns the question instead of opening it with Ask, so Answer knows nothing of it and the
// caller acts on the choice. Nullopt means that the window can close at once. Both tests are
// needed: the walk is not counted as busy, and an open check is busy by its own count.
std::optional<Question> WindowCore::CloseQuestion() const {
    if (!Busy() && Operations().empty()) return std::nullopt;
    Question question;
    question.kind = QuestionKind::Close;
    question.choices = {ChoiceKind::KeepWorking, ChoiceKind::CloseAnyway};
    Word(question);
    return question;
}

void WindowCore::CancelOperation(std::uint64_t id, bool confirmed) {
    if (!session_) return;
    const std::vector<session::OperationInfo> operations = session_->Operations();
    const auto it = std::find_if(operations.begin(), operations.end(),
                                 [id](const session::OperationInfo& o) { return o.id == id; });
    // It may have ended between the click and this call; then there is nothing to cancel.
    if (it == operations.end()) return;
    const bool job = std::find(jobIds_.begin(), jobIds_.end(), id) != jobIds_.end();
    // Asked about only when it is a job, already runs and has not been confirmed. Anything else,
    // such as a job that still waits, is cancelled at once.
    if (!job || !it->running || confirmed) {
        session_->Cancel(id);
        Post(changed::kOperations);
        return;
    }
    // A job under way keeps what has arrived: the user says whether it ends now.
    Question question;
    question.kind = QuestionKind::CancelJob;
    question.names = {it->what};
    question.choices = {ChoiceKind::KeepRunning, ChoiceKind::EndJob};
    // Lets RunJob withdraw the question when this very job ends before the user has answered.
    askedJob_ = id;
    Ask(std::move(question), [this, id](const Choice& choice) {
        // The window may have been closed while the question was open, so the session is tested
        // again.
        if (choice.kind != ChoiceKind::EndJob || !session_) return;
        session_->Cancel(id);
        Post(changed::kOperations);
    });
}

void WindowCore::CancelRunning() {
    if (!session_) return;
    const std::vector<session::OperationInfo> operations = session_->Operations();
    // Looks at the first operation only and leaves the waiting ones in place. A running job is
    // ended here without the question that CancelOperation asks.
    if (!operations.empty() && operations.front().running) session_->Cancel(operations.front().id);
}

// ---- Changes

void WindowCore::AfterFailedChange(const Folder& folder, const Error& error) {
    // On a lost line there is nothing to read again, and the rows stay as they were.
    if (error.Kind() == ErrorKind::LineLost || !session_) return;
    // Refused before anything was sent, or found not done by the listing after it: the session
    // keeps what the calculator holds. Cut off half way, it keeps nothing of the folder, which
    // is read again; the failure stays in the status text.
    if (const std::optional<Listing> kept = session_->CachedListing(folder)) {
        Listed(folder, *kept);
        return;
    }
    if (!Connected()) return;
    // NoteFailure has just put the failure there. Texts from the link during the reading would
    // write over it, so it is kept and put back afterwards.
    const std::string state = status_;
    ReadFolder(folder, session::Freshness::Fresh, [this, state] { SetStatus(state); });
}

void WindowCore::DeleteSelected() {
    // Only a folder whose listing has come has rows that can be marked, so nothing is deleted
    // while it is being read.
    if (!session_ || !Connected() || !shown_ || state_ != FolderState::Listed) return;
    // Folder and names are copied before the question. The user may open another folder while it
    // stands, and the answer still applies to the objects it named.
    const Folder folder = *shown_;
    const std::vector<Entry> entries = SelectedEntries();
    if (entries.empty()) return;
    Question question;
    question.kind = QuestionKind::Delete;
    std::vector<std::string> names;
    for (const Entry& entry : entries) {
        question.names.push_back(entry.displayName);
        // Named a second time, so the question can warn that their contents go too.
        if (entry.IsDirectory()) question.folders.push_back(entry.displayName);
        names.push_back(entry.calcName);
    }
    question.choices = {ChoiceKind::Cancel, ChoiceKind::Delete};
    Ask(std::move(question), [this, folder, names](const Choice& choice) {
        if (choice.kind != ChoiceKind::Delete || !session_) return;
        SetWait("Deleting\u2026");
        // The question has said that a folder goes with everything in it.
        session_->Delete(
            folder, names, session::FolderContents::DeleteToo,
            Ended<Listing>(
                [this, folder](Listing& listing) {
                    // The session answers a deletion with the folder's new listing, so no further
                    // read is needed here.
                    Listed(folder, listing);
                    ShowReady();
                    ReadFreeMemory();
                },
                [this, folder](const Error& error) { AfterFailedChange(folder, error); }));
    });
}

void WindowCore::Rename(std::size_t row, const std::string& newName) {
    if (!session_ || !Connected() || !shown_ || row >= rows_.size()) return;
    const Entry entry = rows_[row];
    // An editor closed without a change sends nothing.
    if (newName == entry.displayName) return;
    const Folder folder = *shown_;
    // The session's listing of the folder, which holds what the list may not show yet.
    const Listing listing = session_->CachedListing(folder).value_or(rows_);
    // Checked before anything is sent. The status bar takes the first line of the reason, the
    // listener the whole of it.
    if (const std::optional<std::string> why = WhyNotRenamed(entry.displayName, newName, listing)) {
        status_ = why->substr(0, why->find('\n'));
        // The folder is posted although its rows are the same, so that the view puts the old name
        // back over what was typed.
        Post(changed::kStatus | changed::kFolder);
        listener_.Failed(Error(ErrorKind::Refused, *why, false));
        return;
    }
    SetStatus("Renaming " + entry.displayName + "\u2026");
    // CalcNameOf may give no value. Taking it without a test relies on WhyNotRenamed having turned
    // such a name down above.
    session_->Rename(folder, entry.calcName, *CalcNameOf(newName),
                     Ended<Listing>(
                         [this, folder](Listing& listing) {
                             Listed(folder, listing);
                             ShowReady();
                         },
                         [this, folder](const Error& error) {
                             AfterFailedChange(folder, error);
                             // The row shows its old name again.
                             Post(changed::kFolder);
                         }));
}

void WindowCore::NewFolder() {
    if (!session_ || !Connected() || !shown_) return;
    const Folder folder = *shown_;
    // The name is picked against the session's listing where there is one, and otherwise against
    // the rows shown.
    const Listing listing = session_->CachedListing(folder).value_or(rows_);
    const std::string name = NewFolderName(listing);
    SetWait("Making the folder " + name + "\u2026");
    session_->MakeFolder(
        folder, name,
        Ended<Listing>(
            [this, folder, name](Listing& made) {
                // Has to come before the search below, which looks for the new folder in rows_.
                Listed(folder, made);
                ShowReady();
                // The free memory is read behind the name's editor.
                ReadFreeMemory();
                // The user may have gone elsewhere in the meantime; a row number would then point
                // into another folder.
                if (shown_ != folder) return;
                for (std::size_t i = 0; i < rows_.size(); ++i) {
                    if (rows_[i].calcName != name) continue;
                    Select({i});
                    listener_.NameNewFolder(i);
                }
            },
            [this, folder](const Error& error) { AfterFailedChange(folder, error); }));
}

// ---- PC files to the calculator

void WindowCore::SendFiles(std::vector<std::string> pcPaths, bool wait) {
    if (!shown_) return;
    SendFilesTo(*shown_, std::move(pcPaths), wait);
}

// Takes a send through its steps: check the PC files, get the folder's listing, settle names, ask
// about names in use, then send. Nothing leaves the PC before the last answer, so Cancel at any
// question ends the whole send without a trace on the calculator.
void WindowCore::SendFilesTo(const Folder& folder, std::vector<std::string> pcPaths, bool wait) {
    if (!session_ || !Connected() || pcPaths.empty()) return;
    auto put = std::make_shared<Put>();
    put->folder = folder;
    put->wait = wait;
    // What the PC holds decides first: nothing is asked about a list that cannot go.
    for (const std::string& path : pcPaths) {
        const fs::path file(path);
        std::error_code failure;
        const fs::file_status status = fs::status(file, failure);
        const std::string fileName = file.filename().string();
        const auto refuse = [&](const std::string& why) {
            status_ = why;
            Post(changed::kStatus);
            listener_.Failed(Error(ErrorKind::PcFile, why, false));
        };
        // The return leaves the whole method, so one bad path stops the list and not just its own
        // file.
        if (failure || !fs::exists(status)) return refuse("There is no file " + path);
        Put::Item item{path, fileName, {}, fs::is_directory(status), false, false};
        // Size and kind are tested for files only; what a folder holds is not looked at here.
        if (!item.folder) {
            const std::uintmax_t size = fs::file_size(file, failure);
            if (failure) return refuse("The file " + path + " cannot be read");
            if (const std::optional<std::string> why = session::WhyNotAnObject(fileName, size))
                return refuse(*why);
        }
        put->items.push_back(std::move(item));
    }
    // Every name is checked against the session's listing of that folder: read first when the
    // session has none, never taken from what a list happens to show.
    if (const std::optional<Listing> kept = session_->CachedListing(folder)) {
        put->listing = *kept;
        return PlanPut(put);
    }
    SetWait("Reading " + ShownName(folder, options_.deviceName) + "\u2026");
    // No failed callback is given: Ended reports the error, and the plan goes away with its last
    // shared pointer.
    session_->List(folder, Ended<Listing>([this, put](Listing& listing) {
                       Listed(put->folder, listing);
                       put->listing = listing;
                       PlanPut(put);
                   }));
}

void WindowCore::PlanPut(std::shared_ptr<Put> put) {
    // A folder keeps its own name, so one the calculator cannot take refuses the list.
    for (Put::Item& item : put->items) {
        // File names are left to AskNames, where the user can pick another. Folders come first, so
        // no question is asked for a list that will be refused anyway.
        if (!item.folder) continue;
        const std::optional<std::string> calcName = backup::CalcNameOf(item.fileName);
        std::optional<std::string> why = calcName ? WhyNotStorable(*calcName)
                                                  : std::optional<std::string>(
                                                        "it holds characters that the calculator "
                                                        "cannot take");
        if (why) {
            const std::string text =
                "The calculator cannot store the folder " + item.fileName + ": " + *why;
            status_ = text;
            Post(changed::kStatus);
            listener_.Failed(Error(ErrorKind::Refused, text, false));
            return;
        }
        // Reached only with a value: a missing one has set the reason above and returned.
        item.calcName = *calcName;
    }
    AskNames(put, 0);
}

// Works through the files from the given index. At a name that cannot go it opens a question and
// returns; the answer calls it again, with i + 1 after a good name or with i when the new one will
// not do either.
void WindowCore::AskNames(std::shared_ptr<Put> put, std::size_t from) {
    for (std::size_t i = from; i < put->items.size(); ++i) {
        Put::Item& item = put->items[i];
        if (item.folder) continue;
        const std::optional<std::string> why = WhyNotItsOwnName(item.fileName);
        if (!why) {
            item.calcName = *CalcNameOf(item.fileName);
            continue;
        }
        // Another name, not one in use in the folder nor one a file before it goes under.
        std::vector<std::string> taken;
        for (const Entry& entry : put->listing) taken.push_back(entry.calcName);
        // Only the items before this one: they have their final names, whereas a later file has
        // none yet.
        for (std::size_t j = 0; j < i; ++j) taken.push_back(put->items[j].calcName);
        Question question;
        question.kind = QuestionKind::NameRefused;
        question.names = {item.fileName};
        question.choices = {ChoiceKind::Cancel, ChoiceKind::UseName};
        question.reason = *why;
        question.suggestion = SuggestedName(item.fileName);
        question.taken = taken;
        Ask(std::move(question), [this, put, i, taken](const Choice& choice) {
            // Anything but a new name drops the plan. Nothing has been sent at this point.
            if (choice.kind != ChoiceKind::UseName) return;
            // A name that still cannot go is asked for again.
            if (WhyNotTheName(choice.name, taken)) return AskNames(put, i);
            put->items[i].calcName = *CalcNameOf(choice.name);
            AskNames(put, i + 1);
        });
        return;
    }
    // By now each item has its calculator name, which the next step compares with the listing.
    AskInUse(put, 0);
}

void WindowCore::AskInUse(std::shared_ptr<Put> put, std::size_t from) {
    // A name in use is replaced only when the user says so. Where a folder meets an object of
    // that name, or the other way round, the session refuses the whole list.
    const auto inUse = [&](const Put::Item& item) {
        const Entry* existing = session::FindEntry(put->listing, item.calcName);
        return existing && existing->IsDirectory() == item.folder;
    };
    // Same way of going on as in AskNames: a question ends the call, and its answer starts the
    // next one behind this item.
    for (std::size_t i = from; i < put->items.size(); ++i) {
        Put::Item& item = put->items[i];
        if (!inUse(item)) continue;
        const auto apply = [this, put, i](ChoiceKind kind) -> bool {
            Put::Item& it = put->items[i];
            // The question does not offer this for a folder, so it comes here only when an answer
            // for all, given for a file, reaches a folder later in the list. The whole send then
            // stops.
            if (kind == ChoiceKind::KeepBoth && it.folder) {
                const std::string text = "The folder " + it.fileName +
                                         " cannot be kept beside the calculator's folder of that "
                                         "name: a folder goes under its own name";
                status_ = text;
                Post(changed::kStatus);
                listener_.Failed(Error(ErrorKind::Refused, text, false));
                return false;
            }
            it.replace = kind == ChoiceKind::Replace;
            it.skip = kind == ChoiceKind::Skip;
            if (kind == ChoiceKind::KeepBoth) {
                std::vector<std::string> taken;
                for (const Entry& entry : put->listing) taken.push_back(entry.calcName);
                // All the items' names count, those still to come included, so the new name meets
                // neither an object on the calculator nor another file of this send.
                for (const Put::Item& other : put->items) taken.push_back(other.calcName);
                it.calcName = NextFreeName(it.calcName, taken);
            }
            return true;
        };
        if (put->forAll) {
            // False means that the refusal has been reported and the send is over.
            if (!apply(*put->forAll)) return;
            continue;
        }
        int later = 0;
        // Counts the names in use after this one, so the question can say how many more an answer
        // for all would cover. With items 1, 3 and 4 in use, the question about item 1 has 2 later
        // ones.
        for (std::size_t j = i + 1; j < put->items.size(); ++j) later += inUse(put->items[j]);
        Question question;
        question.kind = QuestionKind::NameInUse;
        question.names = {item.fileName};
        question.choices = {ChoiceKind::Cancel, ChoiceKind::Replace, ChoiceKind::Skip};
        if (!item.folder) question.choices.push_back(ChoiceKind::KeepBoth);
        question.later = later;
        // The callback holds its own copies of apply and of the shared plan, since this call and
        // its locals are gone when the answer comes.
        Ask(std::move(question), [this, put, i, apply](const Choice& choice) {
            if (choice.kind == ChoiceKind::Cancel) return;
            if (choice.forAll) put->forAll = choice.kind;
            if (!apply(choice.kind)) return;
            AskInUse(put, i + 1);
        });
        return;
    }
    // Taken out only now, as the open questions refer to items by index. If the user has skipped
    // everything, the send ends without a word.
    std::erase_if(put->items, [](const Put::Item& item) { return item.skip; });
    if (put->items.empty()) return;
    if (put->wait)
        SetWait("Copying to the calculator\u2026");
    else
        SetStatus("Copying to the calculator\u2026");
    SendPut(put, 0, false);
}

// Sends one run of items and calls itself from the callback with the index behind it. File, file,
// folder, file goes as a put of two, a job, a put of one, and then the finish with from at 4. A
// failure ends the chain; what has been sent before stays on the calculator.
void WindowCore::SendPut(std::shared_ptr<Put> put, std::size_t from, bool listAgain) {
    const Folder folder = put->folder;
    if (from == put->items.size()) {
        const auto done = [this] {
            ShowReady();
            ReadFreeMemory();
        };
        // A folder's job leaves the session without the folder's listing: one listing then.
        if (listAgain)
            ReadFolder(folder, session::Freshness::Fresh, done);
        else
            done();
        return;
    }
    const auto failed = [this, folder](const Error& error) { AfterFailedChange(folder, error); };
    if (put->items[from].folder) {
        // Copied, so the job's start does not depend on the plan.
        const Put::Item item = put->items[from];
        RunJob(
            "Copying " + item.fileName,
            [item, folder](session::Session& session, session::Callback<backup::TJobResult> end) {
                return session.CopyFolderTo(item.pcPath, folder, item.replace, std::move(end));
            },
            [this, put, from](backup::TJobResult&) { SendPut(put, from + 1, true); }, failed);
        return;
    }
    // A run of files goes as one put, which checks every name before it sends any.
    std::size_t to = from;
    std::vector<session::PutItem> items;
    // from is a file here, so the run holds at least one item and each step moves on. to ends on
    // the next folder or behind the last item.
    for (; to < put->items.size() && !put->items[to].folder; ++to)
        items.push_back({put->items[to].pcPath, put->items[to].calcName, put->items[to].replace,
                         VerifyChoice()});
    session_->Put(folder, std::move(items),
                  Ended<Listing>(
                      [this, put, to, listAgain](Listing& listing) {
                          Listed(put->folder, listing);
                          // listAgain is passed on unchanged: once a folder has been copied, the
                          // fresh listing at the end is still owed.
                          SendPut(put, to, listAgain);
                      },
                      failed));
}

// ---- Calculator objects to the PC

void WindowCore::FetchSelected(const std::string& pcFolder, bool ask,
                               std::function<void(std::optional<std::vector<std::string>>)> done,
                               bool wait) {
    // An empty callback becomes one that does nothing, so every later step can call it without a
    // test.
    if (!done) done = [](std::optional<std::vector<std::string>>) {};
    // Without a line the session's own error says so: the view reports it.
    if (!session_ || !shown_ || SelectedCount() == 0) return done(std::nullopt);
    FetchObjects(*shown_, SelectedEntries(), pcFolder, ask, std::move(done), wait);
}

void WindowCore::FetchObjects(const Folder& folder, const std::vector<Entry>& entries,
                              const std::string& pcFolder, bool ask,
                              std::function<void(std::optional<std::vector<std::string>>)> done,
                              bool wait) {
    if (!done) done = [](std::optional<std::vector<std::string>>) {};
    // The caller hears back even when there is nothing to fetch.
    if (!session_ || entries.empty()) return done(std::nullopt);
    auto fetch = std::make_shared<Fetch>();
    fetch->folder = folder;
    fetch->pcFolder = pcFolder;
    fetch->done = std::move(done);
    fetch->wait = wait;
    if (wait) SetWait("Copying to the PC\u2026");
    for (const Entry& entry : entries) {
        // A folder, and a name that would lead out of the PC folder, go under their PC file
        // name.
        const std::string file = backup::FileNameOf(entry.calcName);
        fetch->items.push_back({entry, (fs::path(pcFolder) / file).string(), false});
    }
    // Without questions the planned paths are used as they stand, also where the PC already has a
    // file of that name.
    if (!ask) return RunFetch(fetch, 0);
    AskPcNames(fetch, 0);
}

void WindowCore::AskPcNames(std::shared_ptr<Fetch> fetch, std::size_t from) {
    const auto inUse = [](const Fetch::Item& item) {
        std::error_code failure;
        // The form with an error code does not throw; a path that cannot be examined counts as not
        // in use.
        return fs::exists(fs::path(item.pcPath), failure);
    };
    for (std::size_t i = from; i < fetch->items.size(); ++i) {
        if (!inUse(fetch->items[i])) continue;
        // Holds the plan by its shared pointer, as it may run long after this call has returned.
        // Replace changes nothing but the skip mark: the path stays, and the copy goes over the
        // file there.
        const auto apply = [fetch, i, inUse](ChoiceKind kind) {
            Fetch::Item& item = fetch->items[i];
            item.skip = kind == ChoiceKind::Skip;
            if (kind != ChoiceKind::KeepBoth) return;
            // "Name (2).ext", the first the PC folder does not hold.
            const fs::path path(item.pcPath);
            // The number goes before the last extension: "A.B.txt" becomes "A.B (2).txt", or "A.B
            // (3).txt" when that one exists too.
            for (int n = 2;; ++n) {
                fs::path next =
                    path.parent_path() / (path.stem().string() + " (" + std::to_string(n) + ")" +
                                          path.extension().string());
                // Tried on a copy, so the item's own path changes only once a free one is found.
                Fetch::Item probe = item;
                probe.pcPath = next.string();
                if (!inUse(probe)) {
                    item.pcPath = probe.pcPath;
                    return;
                }
            }
        };
        if (fetch->forAll) {
            apply(*fetch->forAll);
            continue;
        }
        int later = 0;
        for (std::size_t j = i + 1; j < fetch->items.size(); ++j) later += inUse(fetch->items[j]);
        Question question;
        question.kind = QuestionKind::PcNameInUse;
        question.names = {fs::path(fetch->items[i].pcPath).filename().string()};
        question.choices = {ChoiceKind::Cancel, ChoiceKind::Replace, ChoiceKind::Skip};
        // A folder's copy goes into the folder of its name: it merges, it cannot be beside it.
        if (!fetch->items[i].entry.IsDirectory()) question.choices.push_back(ChoiceKind::KeepBoth);
        question.later = later;
        question.place = fetch->pcFolder;
        Ask(std::move(question), [this, fetch, i, apply](const Choice& choice) {
            // The fetch has not begun, so the caller gets nullopt and no file has been written.
            if (choice.kind == ChoiceKind::Cancel) return fetch->done(std::nullopt);
            if (choice.forAll) fetch->forAll = choice.kind;
            apply(choice.kind);
            AskPcNames(fetch, i + 1);
        });
        return;
    }
    // Left until all the questions are answered, as they refer to items by index. With everything
    // skipped the caller gets nullopt, not an empty list.
    std::erase_if(fetch->items, [](const Fetch::Item& item) { return item.skip; });
    if (fetch->items.empty()) return fetch->done(std::nullopt);
    RunFetch(fetch, 0);
}

// Fetches one run at a time in the manner of SendPut: a folder is a job of its own, and objects in
// a row go together. The callback goes on behind the run.
void WindowCore::RunFetch(std::shared_ptr<Fetch> fetch, std::size_t from) {
    if (from >= fetch->items.size()) {
        std::vector<std::string> paths;
        for (const Fetch::Item& item : fetch->items) paths.push_back(item.pcPath);
        // Only a fetch that announced itself with a wait text sets the status back to ready.
        if (fetch->wait) ShowReady();
        return fetch->done(paths);
    }
    // One failure ends the fetch with nullopt, although files from earlier runs may already be on
    // the PC.
    const auto failed = [fetch](const Error&) { fetch->done(std::nullopt); };
    const Entry& first = fetch->items[from].entry;
    if (first.IsDirectory()) {
        Folder inside = fetch->folder;
        inside.push_back(first.calcName);
        // The job is told the folder around the target and not the target itself, as a folder's
        // copy goes in under its own name.
        const std::string parent = fs::path(fetch->items[from].pcPath).parent_path().string();
        RunJob(
            "Copying " + first.displayName,
            [inside, parent](session::Session& session, session::Callback<backup::TJobResult> end) {
                return session.CopyFolderFrom(inside, parent, std::move(end));
            },
            [this, fetch, from](backup::TJobResult&) { RunFetch(fetch, from + 1); }, failed);
        return;
    }
    // A run of objects goes as one fetch, which finds them all listed before it fetches any.
    std::size_t to = from;
    std::vector<session::GetItem> items;
    // The first item is an object here, so to moves at least one further and the chain comes to an
    // end.
    for (; to < fetch->items.size() && !fetch->items[to].entry.IsDirectory(); ++to)
        items.push_back({fetch->folder, fetch->items[to].entry.calcName,
                         LocalPath(fetch->items[to].pcPath), VerifyChoice()});
    session_->Get(std::move(items),
                  Ended<session::Nothing>(
                      [this, fetch, to](session::Nothing&) { RunFetch(fetch, to); }, failed));
}

// ---- Jobs

void WindowCore::RunJob(const std::string& what, JobStart start,
                        std::function<void(backup::TJobResult&)> done,
                        std::function<void(const Error&)> failed) {
    if (!session_) return;
    // The callback has to be made before start can return the handle with the id. Both share this
    // number, which is filled in afterwards.
    auto id = std::make_shared<std::uint64_t>(0);
    // Runs before done and failed. done may start the next folder's job, so this one must be out
    // of jobIds_ and reported as ended by then.
    const auto ended = [this, id] {
        std::erase(jobIds_, *id);
        // Whether to end it is asked no more.
        if (question_ && question_->kind == QuestionKind::CancelJob && askedJob_ == *id) {
            question_.reset();
            answered_ = nullptr;
            Post(changed::kQuestion);
        }
        listener_.JobEnded(*id);
    };
    const session::OperationHandle handle =
        start(*session_, Ended<backup::TJobResult>(
                             [ended, done = std::move(done)](backup::TJobResult& result) {
                                 ended();
                                 if (done) done(result);
                             },
                             [ended, failed = std::move(failed)](const Error& error) {
                                 ended();
                                 if (failed) failed(error);
                             }));
    *id = handle.Id();
    // Listed only after start has returned, so the order relies on the result being delivered
    // later and not from within start. CancelOperation finds the job by this list and asks before
    // it ends one that runs.
    jobIds_.push_back(*id);
    listener_.JobStarted(*id, what);
}

}  // namespace kalix::window
