#pragma once
// The window core: what a window on one calculator shows and decides, without drawing any of
// it. It owns the calculator's session and holds the connection state, the folder shown and
// its rows (the session's entries, never a widget's), the selection, each command's state,
// the status texts, the session's queue and the question that is up. A view maps this state
// to its controls, forwards the user's input as calls, shows each question and answers it.
//
// It never blocks and owns no thread but the short check after a failed attempt: session results
// come through the Deliver the view gives, so every call of the core and of its Listener runs on
// the view's thread. Its state changes only inside those calls; each change is posted to the
// Listener as bits of `changed`.
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "session/ConnectionCheck.h"
#include "session/Session.h"
#include "window/Command.h"
#include "window/Listener.h"
#include "window/Question.h"

namespace kalix::window {

enum class ConnectionState { NotConnected, Connecting, Connected, LineLost };

// The folder shown: none yet, being read (no rows: they would be another folder's), listed.
enum class FolderState { None, Reading, Listed };

struct CoreOptions {
    std::string deviceName = "Corvane Kalix";
    // Where "Auto" finds port names; empty: the machine's serial ports.
    kalix::session::PortLister portLister;
    // Read the whole tree in the background after connecting.
    bool walkAfterConnect = false;
    // After a failed attempt, check the machine's side (never the line) for what stands in
    // the way: LastCheck().
    bool checkAfterFailure = true;
};

// What Properties shows: the selection's names, its total size and the time it takes, as
// figures and in the dialog's words ("97KB", "6mn : 56s").
struct SelectionFigures {
    std::vector<std::string> names;
    std::int64_t bytes = 0;
    int seconds = 0;
    std::string sizeText;
    std::string timeText;
};

// A row of the list of operations on the line: what it is and how it stands,
// "Reading /GAMES (running)".
struct OperationRow {
    std::uint64_t id = 0;
    std::string text;
};
inline constexpr char kOperationsTitle[] = "Operations on the line";
inline constexpr char kNoOperationsText[] = "Nothing runs on the line";

// "97KB" above 1024 bytes, else "1024B"; kilobytes truncated.
std::string SizeText(std::int32_t totalBytes);
// "6mn : 56s"; under a minute shows as one minute; no hour part.
std::string TimeText(std::int32_t seconds);
// Bytes per second are a tenth of the bits (a start and a stop bit); both divisions truncate.
std::int32_t EstimatedSeconds(std::int32_t totalBytes, int bitsPerSecond);

// What the list gives way to while no calculator is shown: what happened and what to do.
struct WelcomePanel {
    bool shown = false;
    std::string title;               // "No calculator is connected"
    std::vector<std::string> steps;  // in order, one sentence each
    // The last attempt's first problem found, when the check found one; else `statusHint`.
    std::optional<session::Finding> found;
    std::string statusHint;  // "The status bar below says what the last attempt found."
    // After a link to Check Connection…: what it does.
    std::string checkHint;
};

class WindowCore {
  public:
    using Folder = session::Folder;
    using Listing = session::Listing;

    WindowCore(session::Deliver deliver, Listener& listener, CoreOptions options = {});
    // Ends the session: operations are cancelled, nothing more reaches the listener.
    ~WindowCore();
    WindowCore(const WindowCore&) = delete;
    WindowCore& operator=(const WindowCore&) = delete;

    // The session, for jobs a view runs itself; null after Close.
    session::Session* Session() const { return session_.get(); }
    // Ends the session now (the window closes).
    void Close();

    // ---- Connection
    // `quiet`: nobody asked (the attempt at start-up): a failure shows in the texts, no box.
    // `then` runs once the attempt has ended, however.
    void Connect(session::PortChoice port, session::LineSpeed speed, bool quiet = false,
                 std::function<void()> then = nullptr);
    ConnectionState Connection() const { return connection_; }
    bool Connected() const { return connection_ == ConnectionState::Connected; }
    const session::ConnectionInfo& Info() const { return info_; }
    session::LineSpeed Speed() const { return speed_; }
    // Shown in the list's place while no calculator is: after a failed attempt, a lost line, or
    // "disconnect" with nothing left to read.
    WelcomePanel Welcome() const;
    // The port "Auto" found, shown beside the port list; empty otherwise.
    const std::string& FoundPort() const { return foundPort_; }

    // ---- Why no calculator
    // The check of the machine's side after the last failed attempt; empty once one connects.
    const std::optional<session::CheckReport>& LastCheck() const { return lastCheck_; }
    // Check Connection opens the ports itself: the core lets go of its line, behind what runs
    // on it, and `open` runs then with what the check is to look at (the port chosen, or every
    // port "Auto" tries).
    void BeginCheck(session::PortChoice port, session::LineSpeed speed,
                    std::function<void(const session::CheckSetup&)> open);
    // The check's window has closed: what it found is kept, and the line opens again when the
    // window had it or the check found a calculator.
    void EndCheck(const session::CheckReport& report);

    // ---- The folder shown
    // Shows a folder: at once from the session's listings, else read; meanwhile it has no rows.
    void ShowFolder(const Folder& folder);
    // Shows no folder (nothing chosen in the tree).
    void ClearFolder();
    // Reads the shown folder and the free memory again.
    void Refresh();
    void GoUp();
    // A folder's row opened (double click, Enter): shows that folder.
    void OpenRow(std::size_t row);
    const std::optional<Folder>& Shown() const { return shown_; }
    FolderState State() const { return state_; }
    const Listing& Rows() const { return rows_; }
    // What the list says when it has no rows: "Reading GAMES…", "This folder is empty", "".
    std::string EmptyText() const;
    // "GAMES – Corvane Kalix Tethra Kit".
    std::string Title() const;
    // A folder's entries as the session has listed them (the tree's sub-folders), or nothing.
    std::optional<Listing> Listed(const Folder& folder) const;

    // ---- Selection (rows of Rows())
    void Select(const std::vector<std::size_t>& rows);
    void SetSelected(std::size_t row, bool selected);
    void SelectAll();
    void InvertSelection();
    bool Selected(std::size_t row) const;
    std::size_t SelectedCount() const;
    std::vector<session::Entry> SelectedEntries() const;
    // At the speed the speed list shows, which may not be the line's yet.
    SelectionFigures Figures(session::LineSpeed speed) const;

    // ---- Commands
    CommandState State(Command command) const;
    // Runs a command that is the core's alone (Delete, New Folder, Up, Refresh): a view sends
    // every command it has no handler of its own for here. False for one the view carries out
    // (a dialog, the clipboard, its own layout).
    bool Run(Command command);
    // Whether the clipboard holds files; the view says so before it shows Paste.
    void SetClipboardHasFiles(bool has);

    // ---- Texts
    const std::string& StatusText() const { return status_; }
    // What the user is to notice beyond the next status (the line has shown itself noisy): a
    // view shows it until the user dismisses it; empty when none.
    const std::string& Notice() const { return notice_; }
    void DismissNotice();
    // The second panel: "Free mem: 123456", "Not connected" or empty.
    const std::string& MemoryText() const { return memory_; }
    // How far the background walk has come; empty when none runs.
    const std::string& WalkText() const { return walk_; }
    // What the line does that the user waits for ("Deleting…"); empty when nothing.
    const std::string& WaitText() const { return wait_; }
    // The operations the user asked for: "Reading /GAMES (2 more waiting)"; empty when none.
    std::string OperationsText() const;
    // How an operation stands, for a list of them: "running", "running, try 2 of 3" while a
    // failed copy is made again, "waiting", or for a cancelled copy
    // that still owes the calculator its wind-down, "cancelled, finishing: 3 s left".
    static std::string OperationState(const session::OperationInfo& operation,
                                      std::chrono::steady_clock::time_point now);
    // Whether an operation's state text changes with time alone (the view redraws it).
    bool Counting() const;
    std::vector<session::OperationInfo> Operations() const;
    // The operations as a list shows them, in the queue's order.
    std::vector<OperationRow> OperationRows() const;
    bool Walking() const { return walking_; }
    // An operation the core started has not ended yet, or a question is up.
    bool Busy() const { return busy_ > 0 || question_.has_value(); }

    // ---- Questions
    const std::optional<Question>& PendingQuestion() const { return question_; }
    void Answer(const Choice& choice);

    // ---- Commands that use the line
    // PC files and folders (local paths) into the shown folder, or into `folder`: each name is
    // checked against the session's listing of that folder, read first when the session has
    // none; names the calculator cannot take and names in use are asked about; then they go.
    // `wait`: the wait text names the copy while it runs (a drop); otherwise the status only.
    void SendFiles(std::vector<std::string> pcPaths, bool wait = true);
    void SendFilesTo(const Folder& folder, std::vector<std::string> pcPaths, bool wait = true);
    // Asks first; nothing goes out before the answer.
    void DeleteSelected();
    // Renames the object of a row to NEW (UTF-8); refused before anything is sent when the
    // calculator would lose an object by it.
    void Rename(std::size_t row, const std::string& newName);
    // Makes a folder under a free name in the shown folder; the listener then names it.
    void NewFolder();
    // Fetches the selection into a PC folder: objects as files, folders as folders. `done`
    // runs once with the PC paths when all arrived, or nothing. `ask`: PC names in use are
    // asked about (Replace, Skip, Keep Both, for all); otherwise replaced (a private folder).
    // `wait`: the user waits for it (a copy to the clipboard): the wait text says so while it
    // runs, and "Ready" after.
    void FetchSelected(const std::string& pcFolder, bool ask,
                       std::function<void(std::optional<std::vector<std::string>>)> done,
                       bool wait = false);
    // The same for objects of any folder, whatever is selected (a paste of objects copied
    // earlier).
    void FetchObjects(const Folder& folder, const std::vector<session::Entry>& entries,
                      const std::string& pcFolder, bool ask,
                      std::function<void(std::optional<std::vector<std::string>>)> done,
                      bool wait = false);
    // Cancels an operation of the queue; a job under way asks first (what arrived stays),
    // unless `confirmed`: the user pressed its window's own Cancel.
    void CancelOperation(std::uint64_t id, bool confirmed = false);
    // Closing while operations are under way asks first: the question, or nothing when the
    // window may close now. The view asks it there and then, as the close waits on it.
    std::optional<Question> CloseQuestion() const;
    void CancelRunning();

    // The backup layer's jobs: each starts through `start` with the core's failure handling;
    // `done` runs with the value, `failed` after the failure is shown.
    using JobStart = std::function<session::OperationHandle(session::Session&,
                                                            session::Callback<backup::TJobResult>)>;
    void RunJob(const std::string& what, JobStart start,
                std::function<void(backup::TJobResult&)> done,
                std::function<void(const session::Error&)> failed = nullptr);
    // The whole calculator into a PC folder (a local path); a folder that holds a backup asks
    // first whether every object is fetched again. The outcome stays in the status text; a
    // backup cut short says how far it came and that another run into the folder finishes it.
    void BackUp(const std::string& pcFolder);
    // A backup folder back onto the calculator: refused when the folder holds no backup;
    // objects the calculator holds already are asked about before anything is sent. The folder
    // shown is read again after.
    void Restore(const std::string& pcFolder);
    // Lets the line go for work of the view's own that opens the line itself (a class set):
    // `lent` runs once it is let go. TakeLineBack opens it again when the window had it.
    void LendLine(std::function<void()> lent);
    void TakeLineBack();
    // Objects copied to this computer are fetched twice and compared; files sent to the
    // calculator are read back and compared.
    void SetVerifyAfterCopy(bool on) { verify_ = on; }
    // Verify after Copy checks every copy; without it the session checks them once the line
    // has shown itself noisy.
    session::Verify VerifyChoice() const {
        return verify_ ? session::Verify::Always : session::Verify::WhenNoisy;
    }
    // A text for the status panel, set by the view for work of its own (a job's outcome).
    void SetStatus(const std::string& text);

  private:
    struct Put;
    struct Fetch;

    template <class T>
    session::Callback<T> Ended(std::function<void(T&)> done,
                               std::function<void(const session::Error&)> failed = nullptr);
    void Post(unsigned what);
    void Begin();
    void End();
    bool NoteFailure(const session::Error& error);
    void Ask(Question question, std::function<void(const Choice&)> answered);

    void ReadFolder(const Folder& folder, session::Freshness freshness,
                    std::function<void()> then = nullptr);
    // A listing that arrived: the tree hears of it, the rows follow when it is the folder shown.
    void Listed(const Folder& folder, const Listing& listing);
    void AfterFailedChange(const Folder& folder, const session::Error& error);
    void ReadFreeMemory(std::function<void()> then = nullptr);
    void SetWait(const std::string& text);
    // "Ready", or what the line cost since the last one.
    void ShowReady();
    void ShowConnectedState();
    void LineLost();
    void StartWalk();
    void StopWalk();
    void SetConnection(ConnectionState state);
    session::CheckSetup CheckSetupFor(session::PortChoice port, session::LineSpeed speed) const;
    void CheckAfterFailure(const session::PortChoice& port, session::LineSpeed speed,
                           const session::Error& error);

    void StartBackup(backup::TBackupOptions options);
    void AskExisting(const std::vector<std::string>& existing, int objects,
                     std::shared_ptr<std::promise<std::optional<backup::TExisting>>> answer);

    void PlanPut(std::shared_ptr<Put> put);
    void AskNames(std::shared_ptr<Put> put, std::size_t from);
    void AskInUse(std::shared_ptr<Put> put, std::size_t from);
    void SendPut(std::shared_ptr<Put> put, std::size_t from, bool listAgain);
    void AskPcNames(std::shared_ptr<Fetch> fetch, std::size_t from);
    void RunFetch(std::shared_ptr<Fetch> fetch, std::size_t from);

    Listener& listener_;
    CoreOptions options_;
    // Shared with every call the session delivers; false once the core is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The view's Deliver, which drops what comes after the core is gone.
    session::Deliver deliver_;
    std::unique_ptr<session::Session> session_;
    ConnectionState connection_ = ConnectionState::NotConnected;
    session::ConnectionInfo info_;
    session::LineSpeed speed_ = session::kDefaultSpeed;
    // The port last asked for (not "disconnect").
    session::PortChoice port_ = session::AutoPort{};
    std::string foundPort_;
    bool quiet_ = false;
    // The line was closed on purpose ("disconnect"): what was shown stays readable.
    bool closedByChoice_ = false;

    std::optional<Folder> shown_;
    FolderState state_ = FolderState::None;
    Listing rows_;
    std::vector<bool> selected_;
    // Unknown until the view has looked: Paste then finds out.
    bool clipboardHasFiles_ = true;
    bool verify_ = false;
    // Blocks sent again by the transfers since the last "Ready": shown in its place.
    int lineSentAgain_ = 0;

    std::string status_ = "Not connected yet";
    std::string notice_;
    std::string memory_;
    std::string walk_;
    std::string wait_;

    std::optional<Question> question_;
    std::function<void(const Choice&)> answered_;
    std::uint64_t questions_ = 0;

    session::OperationHandle walkHandle_;
    bool walking_ = false;
    int walkGeneration_ = 0;
    int busy_ = 0;
    // Operations that are jobs: Cancel asks first.
    std::vector<std::uint64_t> jobIds_;
    // How far the job under way came, for the outcome of one cut short.
    backup::TJobProgress jobProgress_;
    // The line lent to the view: whether the window had it, and on which port.
    bool lentHadLine_ = false;
    session::PortChoice lentPort_ = session::AutoPort{};
    // The job the CancelJob question that is up asks about.
    std::uint64_t askedJob_ = 0;

    std::optional<session::CheckReport> lastCheck_;
    int checkGeneration_ = 0;
    // Check Connection: the line it took, given back after.
    session::PortChoice checkPort_;
    bool checkHadLine_ = false;
    // Last: it stops and is joined before anything it reports to goes.
    std::jthread failureCheck_;
};

}  // namespace kalix::window
