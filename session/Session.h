#pragma once
// One calculator session: one line, owned by a worker thread of its own, which runs the
// operations the front ends ask for one at a time, in order. Every operation can be cancelled
// at any point (queued, opening, "Auto", a listing, a transfer, a tree walk) and ends in
// exactly one call of its callback, which, like every report, reaches the front end through
// the `Deliver` it gave: the window queues it to its event loop, the command-line tool runs it
// on its main thread (CallbackQueue).
//
// What the session adds to the link:
//  - one policy for names that go to the calculator: a name it cannot store under is refused,
//    and an existing object is replaced only when the caller says so;
//  - effects checked: the calculator answers no command text, so after a delete, rename, new
//    folder or put the session lists that folder and fails the operation if the effect is not
//    there; that listing is the operation's value, so the front end needs no refresh of its own;
//  - the calculator's current folder is remembered and changed only when an operation needs
//    another one; listings are kept, so showing a listed folder again sends nothing. After a
//    failure on the line or a reopen it assumes nothing.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "backup/Backup.h"
#include "session/Connection.h"
#include "session/Entry.h"
#include "session/Result.h"
#include "session/Vocabulary.h"

namespace kalix::session {

// Runs a call on the front end's thread, later; it must run every call it is given, in order.
using Deliver = std::function<void(std::function<void()>)>;

// One report of a transfer under way.
struct TransferReport {
    std::string caption;  // "Copying Hello", UTF-8
    std::string text;
    ReportKind kind = rkStatus;
    int position = 0;
    int total = 0;
    TransferDirection direction = TransferDirection::FromCalculator;
};

// What the line cost one transfer that has ended, whether it succeeded or not.
struct TransferCounts {
    bool toCalculator = false;  // a put; else a get
    std::string name;           // the calculator's name of the object, UTF-8
    bool succeeded = false;
    int fetch = 1;  // a verified get fetches its object more than once: which fetch this was
    // The session's try at the copy: a copy that failed on a noisy line is tried again (2, 3).
    int attempt = 1;
    int blocksSentAgain = 0;
    int naks = 0;  // after the start signal
};

// "Line: 3 blocks sent again", for a status bar; empty when the line cost nothing.
std::string LineStatusText(const TransferCounts& counts);

// What the front end hears while operations run; each is called through Deliver. Any may be
// left empty.
struct Observer {
    std::function<void(const std::string& text)> status;  // the link's status texts, UTF-8
    std::function<void(const std::string& caption)> transferStarted;
    std::function<void(const TransferReport& report)> transferReport;
    std::function<void(bool succeeded)> transferEnded;
    // After each transfer's end, once the session knows what it cost.
    std::function<void(const TransferCounts& counts)> transferCounted;
    // Once a line, when it has shown itself noisy: kNoisyLineNotice.
    std::function<void(const std::string& text)> notice;
    std::function<void(const backup::TJobProgress& progress)> job;
    // The number of operations queued or running changed; `running` names the one that runs
    // ("" when none).
    std::function<void(int pending, const std::string& running)> queue;
};

// Cancels the operation it was given for; copies share it. Cancelling an operation that has
// ended does nothing.
class OperationHandle {
  public:
    OperationHandle() = default;
    OperationHandle(std::stop_source stop, std::uint64_t id) : stop_(std::move(stop)), id_(id) {}
    void Cancel() { stop_.request_stop(); }
    bool Cancelled() const { return stop_.stop_requested(); }
    // The id the session gave the operation, as Operations() and Cancel(id) name it; 0 for a
    // walk, whose steps have ids of their own.
    std::uint64_t Id() const { return id_; }

  private:
    std::stop_source stop_{std::nostopstate};
    std::uint64_t id_ = 0;
};

// A copy that failed on a line that needed blocks sent again is made at most this often: a get
// changes nothing on the calculator, and a put is tried again only where it left nothing, or only
// its own object.
inline constexpr int kCopyTries = 3;

// What the user is told when the line has shown itself noisy.
inline constexpr char kNoisyLineNotice[] =
    "The line is noisy: every copy is now checked; this takes about twice as long";

// Whether a copy is checked by reading it again: once the line has shown itself noisy (the
// default; a copy whose blocks carried the calculator's CRC is trusted as it is), always, or
// never.
enum class Verify { WhenNoisy, Always, Never };

// One object to fetch into a PC file.
struct GetItem {
    Folder folder;
    std::string calcName;  // Latin-1
    std::string pcPath;    // replaced when it exists
    // Fetched twice and compared, the check for what the blocks' check cannot see: the file is
    // written only with a copy that a second one matched (a third fetch settles a difference).
    Verify verify = Verify::WhenNoisy;
};

// One PC file to send into a folder.
struct PutItem {
    std::string pcPath;
    std::string calcName;  // Latin-1; empty: the file's own name
    bool replace = false;  // store over an existing object of that name
    // Fetched back after the put and compared with the bytes sent, the check for a block the
    // calculator's 8-bit sum took although the line had spoiled it.
    Verify verify = Verify::WhenNoisy;
};

// The wind-down a cancelled copy owes the calculator (a put's clean-up text and pauses): the line
// is busy with it from `since` for `length`, whatever the user asks.
struct OwedPause {
    std::chrono::steady_clock::time_point since;
    std::chrono::milliseconds length{0};
};

// One operation in the session's queue, as a list of jobs shows it.
struct OperationInfo {
    std::uint64_t id = 0;
    std::string what;  // "Reading /GAMES", UTF-8
    bool running = false;
    bool background = false;        // a step of the tree walk, which gives way to every other
    std::optional<OwedPause> owed;  // the running one, cancelled, still owes the calculator
    // The running one's try at the copy under way: above 1 while a failed copy is made again.
    int attempt = 1;
};

// How far a tree walk has come: the folder it has just listed, with its entries.
struct WalkReport {
    Folder folder;
    Listing listing;
    int listed = 0;  // folders listed so far
    int known = 0;   // folders found so far, listed or not
};

enum class Freshness { Cached, Fresh };
enum class FolderContents { MustBeEmpty, DeleteToo };

class Session {
  public:
    explicit Session(Deliver deliver, Observer observer = {});
    // Cancels every operation and returns at once; callbacks not yet delivered are dropped. The
    // worker finishes what the running operation owes the calculator (a put's clean-up text and
    // pauses), then closes the line; until then the port stays locked, and a new session on it
    // waits (session/LetGo.h).
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Where "Auto" finds port names (by default the machine's serial ports). Before Connect.
    void SetPortLister(PortLister lister);

    // Opens the line (closing any other) and greets the calculator; NoPort closes it.
    OperationHandle Connect(PortChoice port, LineSpeed speed, Callback<ConnectionInfo> done);
    OperationHandle FreeMemory(Callback<std::string> done);  // the calculator's text, UTF-8
    // A folder's entries: kept from an earlier listing unless Fresh. Each folder on the way must
    // exist: the calculator's own directory change would stop silently at a missing one.
    OperationHandle List(Folder folder, Callback<Listing> done,
                         Freshness freshness = Freshness::Cached);
    // Fetches objects into PC files; refuses before the first transfer when one is missing or
    // is a folder. A transfer that failed says how often blocks had to be sent again.
    OperationHandle Get(std::vector<GetItem> items, Callback<Nothing> done);
    // Sends PC files into one folder. Every name is checked before anything is sent: one the
    // calculator cannot store under, or that exists and is not to be replaced, refuses them all.
    OperationHandle Put(Folder folder, std::vector<PutItem> items, Callback<Listing> done);
    OperationHandle Delete(Folder folder, std::vector<std::string> names, FolderContents contents,
                           Callback<Listing> done);
    OperationHandle Rename(Folder folder, std::string oldName, std::string newName,
                           Callback<Listing> done);
    OperationHandle MakeFolder(Folder folder, std::string name, Callback<Listing> done);

    // The backup layer's jobs (backup/Backup.h), with the session's line and cancel.
    OperationHandle Backup(backup::TBackupOptions options, Callback<backup::TJobResult> done);
    OperationHandle Restore(backup::TRestoreOptions options, Callback<backup::TJobResult> done);
    OperationHandle CopyFolderFrom(Folder folder, std::string pcParent,
                                   Callback<backup::TJobResult> done);
    OperationHandle CopyFolderTo(std::string pcFolder, Folder parent, bool replace,
                                 Callback<backup::TJobResult> done);

    // Lists every folder from `top` down, one listing each, into the kept listings, so that
    // showing any of them later sends nothing. Its steps wait while any other operation is
    // queued: what the user asks for always goes first. `listed` hears of each folder (through
    // Deliver); `done` runs once at the end.
    OperationHandle Walk(Folder top, std::function<void(const WalkReport&)> listed,
                         Callback<Nothing> done);

    void CancelAll();
    // The operations queued or running, the running one first; thread-safe.
    std::vector<OperationInfo> Operations() const;
    // Cancels the operation of that id, queued or running; one that has ended is left alone.
    void Cancel(std::uint64_t id);

    // What the session has kept of a folder, without the line; thread-safe.
    std::optional<Listing> CachedListing(const Folder& folder) const;

  private:
    class Worker;
    std::unique_ptr<Worker> worker_;
};

}  // namespace kalix::session
