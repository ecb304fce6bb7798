#include "session/Session.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "backup/CalcTree.h"
#include "backup/FileNames.h"
#include "link/CalcObject.h"
#include "link/Commands.h"
#include "link/NameRule.h"
#include "link/Server.h"
#include "platform/Cancel.h"
#include "platform/ConfinedFolder.h"
#include "platform/Files.h"
#include "platform/TempFolder.h"
#include "session/LetGo.h"
#include "session/ObjectFile.h"
#include "session/ReadBack.h"
#include "session/TransferRelay.h"
#include "support/Latin1.h"

namespace kalix::session {

namespace fs = std::filesystem;

// Everything of a session that lives on its worker thread, and the queue that feeds it.
class Session::Worker {
  public:
    Worker(Deliver deliver, Observer observer);
    // Ends the session without waiting: the operations are cancelled, nothing more reaches the
    // front end, and the worker lets go of the line once what the calculator is owed is done,
    // then deletes itself.
    static void End(std::unique_ptr<Worker> worker);
    // Only its own thread deletes it, at its end.
    ~Worker() = default;

    // `reads`: it only reads the calculator, and may run while a job gives way (GiveWay).
    template <class T>
    OperationHandle Enqueue(std::string what, std::function<T()> body, Callback<T> done,
                            bool background = false, std::stop_source stop = std::stop_source(),
                            bool reads = false);
    void CancelAll();
    std::vector<OperationInfo> Operations() const;
    void Cancel(std::uint64_t id);
    // The walk's state, shared by its steps: one step is queued at a time, the next queued by
    // the one before it as it ends.
    struct WalkState {
        std::stop_source stop;
        std::deque<Folder> left;
        int listed = 0;
        int known = 0;
        std::function<void(const WalkReport&)> listed_;
        Callback<Nothing> done;
    };
    void WalkStep(const std::shared_ptr<WalkState>& walk);
    std::optional<Listing> Cached(const Folder& folder) const;

    // The operations' steps, on the worker thread.
    ConnectionInfo Connect(const PortChoice& port, LineSpeed speed);
    std::string FreeMemory();
    Listing List(const Folder& folder, Freshness freshness);
    Nothing Get(const std::vector<GetItem>& items);
    Listing Put(const Folder& folder, const std::vector<PutItem>& items);
    Listing Delete(const Folder& folder, const std::vector<std::string>& names,
                   FolderContents contents);
    Listing Rename(const Folder& folder, const std::string& oldName, const std::string& newName);
    Listing MakeFolder(const Folder& folder, const std::string& name);
    // Runs a job of the backup layer, which moves through folders on its own: afterwards the
    // session knows neither the current folder nor whether its listings still hold.
    using JobBody = std::function<backup::TJobResult(TXModemServer&, backup::IJobProgress&)>;
    // `changes`: the job stores or deletes on the calculator, so what was listed is forgotten
    // after it; a job that only reads keeps the listings, its own among them.
    backup::TJobResult Job(const JobBody& job, bool changes);
    // Inside a job, between its objects: runs the operations queued meanwhile that only read,
    // in their order, as the walk's steps give way. True when one ran.
    bool GiveWay();

    PortLister portLister;

  private:
    struct Queued {
        std::uint64_t id = 0;
        std::string what;
        std::stop_source stop;
        std::function<void()> run;
        bool background = false;
        bool reads = false;
    };
    // The job that gives way while an operation runs inside it.
    struct Suspended {
        std::stop_source stop;
        std::string what;
        std::uint64_t id = 0;
        bool background = false;
    };

    void Run();
    void Post(std::function<void()> call) const {
        std::lock_guard lock(deliverMutex_);
        if (!ended_) deliver_(std::move(call));
    }
    // The port of the line open now, for a session that ends while it holds it.
    void NoteLine();
    void ReportQueue();
    // What a failure means for what the session believes of the calculator.
    void Forget(const Error& error);
    void ForgetEverything();

    void Enter(const Folder& folder);
    void CheckFolder(const Folder& folder);
    Entry FindObject(const Folder& folder, const std::string& name);
    void Keep(const Folder& folder, Listing listing);
    void Drop(const Folder& folder);  // and every folder below it
    // One transfer of the running operation, its reports relayed to the front end.
    using Transfer =
        std::function<TTransferOutcome(const TTransferWatch&, const TXModemServer::TCaptionEvent&)>;
    // `owedMs`: what the transfer owes the calculator once it is stopped; shown while it runs.
    TTransferOutcome Move(TransferDirection direction, const Transfer& transfer, int owedMs = 0);
    // Runs the part of a change that goes to the calculator and lists the folder after it: cut
    // off by a failure or a cancel, it leaves the folder otherwise than kept, so its listing
    // goes.
    Listing Changing(const Folder& folder, const std::function<void()>& send);
    // After each transfer: what the line cost it goes to the front end, and what it says of the
    // line is noted.
    void Counted(const TTransferOutcome& outcome, bool toCalculator, const std::string& calcName,
                 int fetch);
    // The line has shown itself noisy: later copies on it are checked, and the user hears of it
    // once.
    void NoisyLine();
    bool Checks(Verify verify) const {
        return verify == Verify::Always || (verify == Verify::WhenNoisy && noisy_);
    }
    // Whether a copy that failed on the line is tried again: on a noisy line, and no more than
    // kCopyTries in all.
    bool TriesAgain(int attempt) const;
    void Fetched(const GetItem& item, const std::string& pcPath, std::int64_t size);
    // A failed transfer as the session's error, with how bad the line was.
    [[noreturn]] void TransferFailed(const TTransferOutcome& outcome, const std::string& what,
                                     const std::string& more = {}) const;
    // After a put that failed: whether the calculator holds an object of that name now; none
    // when the folder cannot be listed.
    std::optional<bool> StoredNow(const Folder& folder, const std::string& name);
    // Sends one file of a put, from try firstAttempt, again where a failure on a line that
    // needed blocks sent again left nothing, the object it replaces or its own incomplete one;
    // the bytes sent when the object is to be read back. `stored` hears which try stored it.
    std::optional<std::string> Sent(const Folder& folder, const PutItem& item,
                                    const std::string& name, bool existed, int firstAttempt,
                                    int* stored);
    // Runs a copy (a fetch) again while it fails on a line that needed blocks sent again, at
    // most kCopyTries times in all.
    void Retried(const std::function<void()>& copy);
    // A fetch that fails raises `failed` (by default "Copying ... from the calculator failed");
    // one that succeeds says which check its blocks carried.
    std::optional<TBlockCheck> Fetch(const GetItem& item, const std::string& pcPath,
                                     std::int64_t size, int fetch, const std::string& failed = {});
    // `trustCrc`: a first copy whose blocks carried the calculator's CRC is kept without a
    // second, the CRC seeing what the 8-bit sum cannot.
    void FetchVerified(const GetItem& item, const std::string& pcPath, std::int64_t size,
                       bool trustCrc);
    // Fetches a put object back until a copy matches what was sent (true) or two copies agree
    // on other bytes (false); raises when the line lets neither happen.
    bool ReadBackMatches(const Folder& folder, const std::string& name, const std::string& sent,
                         std::int64_t size);

    Deliver deliver_;
    mutable std::mutex deliverMutex_;
    bool ended_ = false;  // the front end is gone: nothing is delivered
    Observer observer_;
    TXModemServer server_;
    std::optional<Folder> current_;  // the calculator's current folder, when known
    // What the open line has shown of itself; a new line starts clean. Bad: it has needed a
    // block sent again, so a copy that failed on it is worth another try. Noisy: so often that a
    // block's check may have let damage through (copies that differed show it too), so copies
    // on it are checked.
    bool badLine_ = false;
    bool noisy_ = false;
    bool toldNoisy_ = false;
    long long lineBlocks_ = 0, lineSentAgain_ = 0;
    // The session's try at the copy under way; Operations() reads it from the caller's thread.
    std::atomic<int> attempt_{1};

    mutable std::mutex cacheMutex_;
    std::map<Folder, Listing> cache_;

    mutable std::mutex queueMutex_;
    // A plain condition and flag, not a stop token: a stop callback's end can wait for ever on
    // MinGW, whose library loses a wake-up there (the Windows tool hung on exit now and then).
    std::condition_variable queued_;
    bool quit_ = false;
    std::deque<Queued> jobs_;
    std::optional<std::stop_source> running_;
    // The running operation's owed wind-down, once its transfer was stopped.
    std::optional<OwedPause> owed_;
    std::string runningWhat_;
    std::uint64_t runningId_ = 0;
    bool runningBackground_ = false;
    std::optional<Suspended> suspended_;
    std::uint64_t lastId_ = 0;
    std::string linePort_;
    std::thread thread_;
};

namespace {

Listing EntriesOf(const ByteString& reply) {
    std::vector<TListingRecord> records;
    try {
        records = CheckedListingRecords(reply);
    } catch (const Exception& e) {
        throw Error(ErrorKind::Connection, e.Plain());
    }
    Listing listing;
    listing.reserve(records.size());
    for (const TListingRecord& r : records) {
        Entry e;
        e.calcName = r.name;
        e.displayName = Latin1ToUtf8(r.name);
        e.kind = KindOfTypeCode(r.typeCode);
        e.typeCode = r.typeCode;
        e.size = e.IsDirectory() ? 0 : ListedBytes(r);
        listing.push_back(std::move(e));
    }
    return listing;
}

// The one policy for a name that is to be made or stored under on the calculator.
void CheckStorable(const std::string& calcName) {
    if (const auto why = WhyNotStorable(calcName))
        Refuse("The calculator cannot store under the name " + Latin1ToUtf8(calcName) + ": " +
               *why);
}

// A name travels between quotes in the command texts: one they cannot carry is refused before
// anything is sent, not half way through an operation.
void CheckCarried(const std::string& calcName) {
    try {
        CheckNameForCommandText(calcName);
    } catch (const Exception& e) {
        Refuse(e.Plain());
    }
}

std::string CalcNameOfFile(const std::string& pcPath) {
    return ToCalculatorName(fs::path(pcPath).filename().string());
}

bool IsFolderChangeGone(ErrorKind kind) {
    return kind != ErrorKind::Refused && kind != ErrorKind::Exists &&
           kind != ErrorKind::FolderNotEmpty && kind != ErrorKind::PcFile &&
           kind != ErrorKind::NotDone;
}

// The job's progress and its objects' transfers go to the front end; its cancel is the
// operation's.
class JobRelay : public backup::IJobProgress {
  public:
    using Listed = std::function<void(const Folder&, const std::vector<backup::TCalcEntry>&)>;
    JobRelay(std::function<void(const backup::TJobProgress&)> report, TransferRelay::Post post,
             const Observer& observer, std::function<bool()> giveWay, Listed listed)
        : report_(std::move(report)),
          transfers_(std::move(post), observer, platform::CurrentStopToken()),
          giveWay_(std::move(giveWay)),
          listed_(std::move(listed)) {}
    void FolderListed(const Folder& folder,
                      const std::vector<backup::TCalcEntry>& entries) override {
        if (listed_) listed_(folder, entries);
    }
    void JobProgress(const backup::TJobProgress& progress) override {
        if (report_) report_(progress);
    }
    bool CancelRequested() override { return platform::CurrentStopToken().stop_requested(); }
    void TransferStarted(const std::string& caption, backup::TJobDirection direction) override {
        transfers_.Started(caption, direction == backup::TJobDirection::Send
                                        ? TransferDirection::ToCalculator
                                        : TransferDirection::FromCalculator);
    }
    void TransferReported(const std::string& text, int kind, int position, int total) override {
        transfers_.Reported(text, kind, position, total);
    }
    bool GiveWay() override { return giveWay_ && giveWay_(); }

  private:
    std::function<void(const backup::TJobProgress&)> report_;
    TransferRelay transfers_;
    std::function<bool()> giveWay_;
    Listed listed_;
};

// How bad the line was for a transfer that failed; empty when it cost nothing.
std::string BadLineText(const TLineCounts& counts) {
    if (counts.blocksSentAgain == 0 && counts.naks == 0) return {};
    return "The line is bad: blocks had to be sent again " +
           std::to_string(counts.blocksSentAgain) +
           (counts.blocksSentAgain == 1 ? " time (" : " times (") + std::to_string(counts.naks) +
           (counts.naks == 1 ? " NAK)." : " NAKs).");
}

// A line is noisy once more than one block in kNoisyShare had to be sent again, with
// kNoisyMargin more: a line with a fault now and then does not cross it by an unlucky start,
// one with faults in most blocks within its first object.
constexpr long long kNoisyShare = 3;
constexpr long long kNoisyMargin = 3;

// Blocks with a 16-bit CRC: what damage an 8-bit sum lets through, the CRC sees.
bool CarriedACrc(std::optional<TBlockCheck> check) {
    return check && *check != bcSum;
}

// What the user reads when a put failed, from what the calculator holds under its name now.
std::string StoredText(const std::string& shown, std::optional<bool> stored, bool existed) {
    if (!stored)
        return "Whether the calculator stored " + shown + " is not known: list the folder again.";
    if (!*stored) return {};
    if (existed)
        return shown + " on the calculator may be the earlier object or an incomplete new one.";
    return shown + " is on the calculator now but may be incomplete: copy it again or delete it.";
}

// A verified get fetches at most this often: two copies that agree, or a third that sides with
// one of them.
constexpr int kMostFetches = 3;

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Private names in the user's own temporary folder for the copies a verified get compares.
class FetchedCopies {
  public:
    FetchedCopies() {
        std::random_device random;
        stem_ = platform::GetTempDir() + "verify-" + std::to_string(random()) + "-" +
                std::to_string(random()) + "-";
    }
    ~FetchedCopies() {
        for (int i = 1; i <= kMostFetches; ++i) {
            std::error_code ignored;
            fs::remove(Path(i), ignored);
        }
    }
    FetchedCopies(const FetchedCopies&) = delete;
    FetchedCopies& operator=(const FetchedCopies&) = delete;
    std::string Path(int fetch) const { return stem_ + std::to_string(fetch); }

  private:
    std::string stem_;
};

}  // namespace

std::string LineStatusText(const TransferCounts& counts) {
    if (counts.blocksSentAgain == 0) return {};
    return "Line: " + std::to_string(counts.blocksSentAgain) +
           (counts.blocksSentAgain == 1 ? " block" : " blocks") + " sent again" +
           (counts.attempt > 1 ? ", copy tried " + std::to_string(counts.attempt) + " times" : "");
}

Session::Worker::Worker(Deliver deliver, Observer observer)
    : deliver_(std::move(deliver)), observer_(std::move(observer)) {
    if (observer_.status)
        server_.OnStatus = [this](TXModemServer&, const std::string& text) {
            Post([call = observer_.status, text] { call(text); });
        };
    server_.SetBaudRate(kDefaultSpeed);
    thread_ = std::thread([this] {
        Run();
        server_.OnStatus = nullptr;
        try {
            server_.OpenLine("disconnect");
        } catch (...) {
            // the line closes with the server in any case
        }
        const void* self = this;
        delete this;
        LetGoDone(self);
    });
}

void Session::Worker::End(std::unique_ptr<Worker> worker) {
    Worker* w = worker.release();
    {
        std::lock_guard lock(w->deliverMutex_);
        w->ended_ = true;
    }
    w->CancelAll();
    // Detached before it may end: the thread deletes the worker, its own handle included.
    w->thread_.detach();
    {
        std::lock_guard lock(w->queueMutex_);
        LetGoStarted(w, w->linePort_);
        w->quit_ = true;
    }
    w->queued_.notify_all();
}

void Session::Worker::NoteLine() {
    const std::string port = server_.PortHandle ? server_.PortHandle.Path() : std::string();
    std::lock_guard lock(queueMutex_);
    linePort_ = port;
}

template <class T>
OperationHandle Session::Worker::Enqueue(std::string what, std::function<T()> body,
                                         Callback<T> done, bool background, std::stop_source stop,
                                         bool reads) {
    Queued job{0, std::move(what), std::move(stop), nullptr, background, reads};
    job.run = [this, body = std::move(body), done = std::move(done), token = job.stop.get_token()] {
        std::optional<Result<T>> result;
        try {
            const platform::CancelScope scope(token);
            platform::ThrowIfCancelled();
            result.emplace(body());
        } catch (...) {
            Error error = ErrorOf(std::current_exception());
            Forget(error);
            result.emplace(std::move(error));
        }
        if (done) Post([done, r = std::move(*result)] { done(r); });
    };
    std::stop_source handleStop = job.stop;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(queueMutex_);
        id = job.id = ++lastId_;
        jobs_.push_back(std::move(job));
    }
    OperationHandle handle(std::move(handleStop), id);
    queued_.notify_all();
    ReportQueue();
    return handle;
}

void Session::Worker::Run() {
    for (;;) {
        Queued job;
        {
            std::unique_lock lock(queueMutex_);
            queued_.wait(lock, [&] { return quit_ || !jobs_.empty(); });
            if (quit_) return;
            // The walk's steps give way to every other operation, queued before them or not.
            auto next = std::ranges::find_if(jobs_, [](const Queued& q) { return !q.background; });
            if (next == jobs_.end()) next = jobs_.begin();
            job = std::move(*next);
            jobs_.erase(next);
            running_ = job.stop;
            runningWhat_ = job.what;
            runningId_ = job.id;
            runningBackground_ = job.background;
        }
        ReportQueue();
        job.run();
        NoteLine();
        {
            std::lock_guard lock(queueMutex_);
            running_.reset();
            runningWhat_.clear();
            runningId_ = 0;
            owed_.reset();
        }
        ReportQueue();
    }
}

bool Session::Worker::GiveWay() {
    bool ran = false;
    for (;;) {
        Queued job;
        {
            std::lock_guard lock(queueMutex_);
            // One level only: what runs inside the job does not give way in turn.
            if (quit_ || suspended_ || !running_) return ran;
            const auto next = std::ranges::find_if(
                jobs_, [](const Queued& q) { return q.reads && !q.stop.stop_requested(); });
            if (next == jobs_.end()) return ran;
            job = std::move(*next);
            jobs_.erase(next);
            suspended_ = Suspended{*running_, runningWhat_, runningId_, runningBackground_};
            running_ = job.stop;
            runningWhat_ = job.what;
            runningId_ = job.id;
            runningBackground_ = false;
        }
        ReportQueue();
        job.run();
        ran = true;
        // It went where it read: the job finds its folder again.
        current_.reset();
        {
            std::lock_guard lock(queueMutex_);
            running_ = suspended_->stop;
            runningWhat_ = suspended_->what;
            runningId_ = suspended_->id;
            runningBackground_ = suspended_->background;
            owed_.reset();
            suspended_.reset();
        }
        ReportQueue();
    }
}

void Session::Worker::ReportQueue() {
    if (!observer_.queue) return;
    int pending = 0;
    std::string running;
    {
        std::lock_guard lock(queueMutex_);
        pending = static_cast<int>(jobs_.size()) + (running_ ? 1 : 0);
        running = runningWhat_;
    }
    Post([call = observer_.queue, pending, running] { call(pending, running); });
}

void Session::Worker::CancelAll() {
    std::lock_guard lock(queueMutex_);
    for (Queued& job : jobs_) job.stop.request_stop();
    if (running_) running_->request_stop();
    if (suspended_) suspended_->stop.request_stop();
}

std::vector<OperationInfo> Session::Worker::Operations() const {
    std::lock_guard lock(queueMutex_);
    std::vector<OperationInfo> operations;
    if (running_)
        operations.push_back(
            {runningId_, runningWhat_, true, runningBackground_, owed_, attempt_.load()});
    // A job that gives way comes next: it goes on once what runs inside it has ended.
    if (suspended_)
        operations.push_back(
            {suspended_->id, suspended_->what, false, suspended_->background, std::nullopt});
    for (const Queued& job : jobs_)
        if (!job.stop.stop_requested())
            operations.push_back({job.id, job.what, false, job.background, std::nullopt});
    return operations;
}

void Session::Worker::Cancel(std::uint64_t id) {
    {
        std::lock_guard lock(queueMutex_);
        if (running_ && runningId_ == id) running_->request_stop();
        if (suspended_ && suspended_->id == id) suspended_->stop.request_stop();
        for (Queued& job : jobs_)
            if (job.id == id) job.stop.request_stop();
    }
    ReportQueue();
}

void Session::Worker::WalkStep(const std::shared_ptr<WalkState>& walk) {
    // Which folder the step lists is decided when it runs: a listing asked for meanwhile may
    // have kept it already, and then it costs nothing.
    Enqueue<bool>(
        "Reading the tree",
        [this, walk] {
            const Folder folder = walk->left.front();
            walk->left.pop_front();
            Listing listing;
            try {
                listing = List(folder, Freshness::Cached);
            } catch (const Error& e) {
                // A folder deleted since its parent was listed is passed over.
                if (e.Kind() != ErrorKind::Refused) throw;
            }
            for (Folder above = folder; !above.empty();) {
                above.pop_back();
                const std::optional<Listing> kept = Cached(above);
                if (kept && *kept == listing) {
                    Drop(folder);
                    throw Error(ErrorKind::Connection, RepeatsAFolderAboveText(folder));
                }
            }
            for (const Entry& entry : listing) {
                if (!entry.IsDirectory()) continue;
                Folder below = folder;
                below.push_back(entry.calcName);
                if (const auto why = WhyNotNameable(below))
                    throw Error(ErrorKind::Connection, *why);
                walk->left.push_back(std::move(below));
                ++walk->known;
            }
            ++walk->listed;
            if (walk->listed_)
                Post([call = walk->listed_, report = WalkReport{folder, listing, walk->listed,
                                                                walk->known}] { call(report); });
            if (walk->left.empty()) return true;
            WalkStep(walk);
            return false;
        },
        [walk](Result<bool> result) {
            if (!result.Ok()) {
                if (walk->done) walk->done(result.Failure());
            } else if (result.Value() && walk->done) {
                walk->done(Nothing{});
            }
        },
        true, walk->stop);
}

std::optional<Listing> Session::Worker::Cached(const Folder& folder) const {
    std::lock_guard lock(cacheMutex_);
    const auto it = cache_.find(folder);
    if (it == cache_.end()) return std::nullopt;
    return it->second;
}

void Session::Worker::Forget(const Error& error) {
    if (!IsFolderChangeGone(error.Kind())) return;
    current_.reset();
    if (error.Kind() == ErrorKind::LineLost) ForgetEverything();
}

void Session::Worker::ForgetEverything() {
    current_.reset();
    std::lock_guard lock(cacheMutex_);
    cache_.clear();
}

void Session::Worker::Keep(const Folder& folder, Listing listing) {
    std::lock_guard lock(cacheMutex_);
    // What was kept below a folder whose entries changed may be gone.
    for (auto it = cache_.begin(); it != cache_.end();) {
        const bool below = it->first.size() > folder.size() &&
                           std::equal(folder.begin(), folder.end(), it->first.begin());
        const bool stillThere = below && FindEntry(listing, it->first[folder.size()]) != nullptr &&
                                FindEntry(listing, it->first[folder.size()])->IsDirectory();
        it = below && !stillThere ? cache_.erase(it) : std::next(it);
    }
    cache_[folder] = std::move(listing);
}

void Session::Worker::Drop(const Folder& folder) {
    std::lock_guard lock(cacheMutex_);
    for (auto it = cache_.begin(); it != cache_.end();) {
        const bool below = it->first.size() >= folder.size() &&
                           std::equal(folder.begin(), folder.end(), it->first.begin());
        it = below ? cache_.erase(it) : std::next(it);
    }
}

Listing Session::Worker::Changing(const Folder& folder, const std::function<void()>& send) {
    try {
        send();
        return List(folder, Freshness::Fresh);
    } catch (...) {
        Drop(folder);
        throw;
    }
}

void Session::Worker::Enter(const Folder& folder) {
    if (current_ == folder) return;
    current_.reset();  // a change that fails half way leaves the calculator anywhere
    server_.ChangeDir(backup::LinkPath(folder));
    current_ = folder;
}

// The calculator's own directory change stops silently at a missing name and would leave the
// session in another folder than it believes: each folder on the way must be listed as one.
void Session::Worker::CheckFolder(const Folder& folder) {
    Folder parent;
    for (const std::string& name : folder) {
        const Listing listing = List(parent, Freshness::Cached);
        const Entry* entry = FindEntry(listing, name);
        parent.push_back(name);
        if (!entry) Refuse("No directory " + ShownFolder(parent) + " on the calculator");
        if (!entry->IsDirectory())
            Refuse(ShownFolder(parent) + " on the calculator is not a directory");
    }
}

Listing Session::Worker::List(const Folder& folder, Freshness freshness) {
    if (freshness == Freshness::Cached)
        if (std::optional<Listing> kept = Cached(folder)) return *kept;
    CheckFolder(folder);
    Enter(folder);
    Listing listing;
    // A listing changes nothing on the calculator: on a line that needed blocks sent again, one
    // whose reply failed is asked for again, as a get is.
    for (int attempt = 1;; ++attempt) {
        try {
            listing = EntriesOf(server_.ListCurrentDirectory());
            break;
        } catch (const LineLost&) {
            throw;
        } catch (const ConnectionFailed&) {
            if (!TriesAgain(attempt)) throw;
        } catch (const Error& e) {
            if (e.Kind() != ErrorKind::Connection || !TriesAgain(attempt)) throw;
        }
    }
    Keep(folder, listing);
    return listing;
}

Entry Session::Worker::FindObject(const Folder& folder, const std::string& name) {
    const Listing listing = List(folder, Freshness::Cached);
    const Entry* entry = FindEntry(listing, name);
    if (!entry) Refuse("No object " + ShownPath(folder, name) + " on the calculator");
    return *entry;
}

ConnectionInfo Session::Worker::Connect(const PortChoice& port, LineSpeed speed) {
    ForgetEverything();
    badLine_ = noisy_ = toldNoisy_ = false;
    lineBlocks_ = lineSentAgain_ = 0;
    server_.PortLister = portLister ? portLister : ListCommPorts;
    // A new speed reopens the line that is open; the port then opens at that speed.
    server_.OpenLine("disconnect");
    NoteLine();
    server_.SetBaudRate(speed);
    if (std::holds_alternative<NoPort>(port)) return {};
    // A session that ended on this port may still owe the calculator a pause; its line is let go
    // after it, and the port is locked until then.
    const bool isAuto = std::holds_alternative<AutoPort>(port);
    AwaitLetGo(isAuto ? std::string() : std::get<std::string>(port),
               [this](const std::string& held) {
                   if (observer_.status)
                       Post([call = observer_.status, held] {
                           call("Waiting for " + held + " to be let go by the session before");
                       });
               });
    // "Auto" that finds nothing has said so in its status; it fails as a port without a
    // calculator does, with the text both front ends have always shown.
    if (isAuto)
        server_.OpenLine("auto");
    else
        server_.OpenLine(std::get<std::string>(port));
    if (!server_.IsConnected())
        throw Error(ErrorKind::NoAnswer,
                    "No device connected. Check you are in Xmodem server (RShift RightArrow)");
    return {server_.PortHandle.Path(), Latin1ToUtf8(server_.Version)};
}

std::string Session::Worker::FreeMemory() {
    return Latin1ToUtf8(server_.GetFreeMemory());
}

Nothing Session::Worker::Get(const std::vector<GetItem>& items) {
    for (const GetItem& item : items) CheckCarried(item.calcName);
    for (const GetItem& item : items) {
        const Entry entry = FindObject(item.folder, item.calcName);
        if (entry.IsDirectory())
            Refuse(ShownPath(item.folder, item.calcName) +
                   " is a directory; only objects can be copied");
    }
    // A link under a PC file's name is written through, as cp writes through it, and never
    // replaced; one that leads nowhere is refused before anything is fetched.
    std::vector<std::string> targets;
    for (const GetItem& item : items) {
        try {
            targets.push_back(platform::ResolveLinks(item.pcPath));
        } catch (const platform::FileError& e) {
            Refuse("Cannot write to " + item.pcPath + ": " + e.Reason(), ErrorKind::PcFile);
        }
    }
    // Two objects that would land in one file ("ABC" and "Abc" in a folder that folds case, or
    // two links to one file): the second would silently replace the first.
    std::map<fs::path, platform::NameRules> rulesOf;  // by folder
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const fs::path target(targets[i]);
        const fs::path folder = target.has_parent_path() ? target.parent_path() : ".";
        if (!rulesOf.count(folder)) {
            try {
                rulesOf[folder] = platform::ConfinedFolder(folder.string()).RulesOf({});
            } catch (const platform::FileError&) {
                rulesOf[folder] = {};  // its fetch fails with the reason
            }
        }
        for (std::size_t j = 0; j < i; ++j) {
            const fs::path earlier(targets[j]);
            if ((earlier.has_parent_path() ? earlier.parent_path() : ".") != folder) continue;
            backup::TPcNames names(rulesOf[folder]);
            names.Claim(earlier.filename().string());
            if (!names.Claim(target.filename().string()))
                Refuse(ShownPath(items[j].folder, items[j].calcName) + " and " +
                           ShownPath(items[i].folder, items[i].calcName) + " would both go to " +
                           items[i].pcPath,
                       ErrorKind::PcFile);
        }
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const GetItem& item = items[i];
        Fetched(item, targets[i], FindObject(item.folder, item.calcName).size);
    }
    return {};
}

void Session::Worker::Fetched(const GetItem& item, const std::string& pcPath, std::int64_t size) {
    Retried([&] {
        if (Checks(item.verify))
            FetchVerified(item, pcPath, size, item.verify == Verify::WhenNoisy);
        else
            Fetch(item, pcPath, size, 1);
    });
}

void Session::Worker::Retried(const std::function<void()>& copy) {
    for (int attempt = 1;; ++attempt) {
        attempt_ = attempt;
        try {
            copy();
            attempt_ = 1;
            return;
        } catch (const Error& e) {
            attempt_ = 1;
            if (e.Kind() != ErrorKind::Connection || !TriesAgain(attempt)) throw;
        } catch (const LineLost&) {
            throw;
        } catch (const ConnectionFailed&) {
            // An exchange around the blocks (the name's frame) went unanswered.
            attempt_ = 1;
            if (!TriesAgain(attempt)) throw;
        }
    }
}

bool Session::Worker::TriesAgain(int attempt) const {
    return badLine_ && attempt < kCopyTries;
}

void Session::Worker::NoisyLine() {
    noisy_ = true;
    if (std::exchange(toldNoisy_, true) || !observer_.notice) return;
    Post([call = observer_.notice] { call(kNoisyLineNotice); });
}

TTransferOutcome Session::Worker::Move(TransferDirection direction, const Transfer& transfer,
                                       int owedMs) {
    const std::stop_token stop = platform::CurrentStopToken();
    TransferRelay relay([this](std::function<void()> call) { Post(std::move(call)); }, observer_,
                        stop);
    if (owedMs > 0)
        relay.onStop = [this, owedMs] {
            {
                std::lock_guard lock(queueMutex_);
                owed_ =
                    OwedPause{std::chrono::steady_clock::now(), std::chrono::milliseconds(owedMs)};
            }
            // The front end's list of operations shows it from now.
            ReportQueue();
        };
    const TTransferOutcome outcome =
        transfer({stop, [&](const std::string& text, int kind, int position,
                            int total) { relay.Reported(text, kind, position, total); }},
                 [&](const std::string& caption) { relay.Started(caption, direction); });
    platform::ThrowIfCancelled();
    return outcome;
}

void Session::Worker::Counted(const TTransferOutcome& outcome, bool toCalculator,
                              const std::string& calcName, int fetch) {
    const TLineCounts& c = outcome.counts;
    badLine_ = badLine_ || c.blocksSentAgain > 0 || c.naks > 0;
    lineBlocks_ += c.blocks;
    lineSentAgain_ += c.blocksSentAgain;
    // Below that share one fault in a block is the rule, which the check catches; above it
    // faults come in pairs that an 8-bit sum may miss.
    if (lineSentAgain_ > lineBlocks_ / kNoisyShare + kNoisyMargin) NoisyLine();
    if (!observer_.transferCounted) return;
    TransferCounts counts{toCalculator,
                          Latin1ToUtf8(calcName),
                          outcome.succeeded || outcome.endUnconfirmed,
                          fetch,
                          attempt_.load(),
                          outcome.counts.blocksSentAgain,
                          outcome.counts.naks};
    Post([call = observer_.transferCounted, counts] { call(counts); });
}

void Session::Worker::TransferFailed(const TTransferOutcome& outcome, const std::string& what,
                                     const std::string& more) const {
    if (outcome.failedOnPc && !outcome.failure.empty())
        throw Error(ErrorKind::PcFile, what + ": " + outcome.failure, true);
    // A device gone half way is no bad line: the link has closed it, and every front end
    // shows the line as lost.
    if (!server_.IsConnected())
        throw Error(ErrorKind::LineLost, what + ": the line to the calculator was lost", true);
    std::string text = what;
    if (!outcome.failure.empty()) text += ": " + outcome.failure;
    for (const std::string& part : {BadLineText(outcome.counts), more})
        if (!part.empty()) text += "\r\n" + part;
    throw Error(ErrorKind::Connection, text, true);
}

std::optional<bool> Session::Worker::StoredNow(const Folder& folder, const std::string& name) {
    try {
        return FindEntry(List(folder, Freshness::Fresh), name) != nullptr;
    } catch (const platform::OperationCancelled&) {
        throw;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<TBlockCheck> Session::Worker::Fetch(const GetItem& item, const std::string& pcPath,
                                                  std::int64_t size, int fetch,
                                                  const std::string& failed) {
    Enter(item.folder);
    const TTransferOutcome outcome = Move(
        TransferDirection::FromCalculator,
        [&](const TTransferWatch& watch, const TXModemServer::TCaptionEvent& started) {
            return server_.GetFile(item.calcName, pcPath, static_cast<int>(size), watch, started);
        });
    Counted(outcome, false, item.calcName, fetch);
    // The kept listing gave a size the object has outgrown: it is not shown again.
    if (outcome.listedAgain) Drop(item.folder);
    if (!outcome)
        TransferFailed(outcome, !failed.empty()
                                    ? failed
                                    : "Copying " + ShownPath(item.folder, item.calcName) +
                                          " from the calculator failed");
    return outcome.blockCheck;
}

void Session::Worker::FetchVerified(const GetItem& item, const std::string& pcPath,
                                    std::int64_t size, bool trustCrc) {
    const FetchedCopies copies;
    std::vector<std::string> fetched;
    for (int fetch = 1; fetch <= kMostFetches; ++fetch) {
        const std::optional<TBlockCheck> check = Fetch(item, copies.Path(fetch), size, fetch);
        fetched.push_back(ReadWhole(copies.Path(fetch)));
        const bool trusted = fetch == 1 && trustCrc && CarriedACrc(check);
        if (!trusted &&
            std::find(fetched.begin(), fetched.end() - 1, fetched.back()) == fetched.end() - 1) {
            if (fetch > 1) {
                badLine_ = true;
                NoisyLine();
            }
            continue;
        }
        // Written only now, whole: a failed check leaves the PC file as it was.
        platform::ReplacementFile file = platform::ReplacementFile::Create(pcPath);
        file.Write(fetched.back().data(), fetched.back().size());
        file.Commit();
        return;
    }
    throw Error(ErrorKind::Connection,
                "Copying " + ShownPath(item.folder, item.calcName) +
                    " from the calculator failed: the line is bad: " +
                    std::to_string(kMostFetches) + " copies fetched all differ",
                true);
}

Listing Session::Worker::Put(const Folder& folder, const std::vector<PutItem>& items) {
    const Listing before = List(folder, Freshness::Cached);
    std::vector<std::string> names;
    for (const PutItem& item : items) {
        const std::string name =
            item.calcName.empty() ? CalcNameOfFile(item.pcPath) : item.calcName;
        CheckStorable(name);
        if (fs::is_directory(item.pcPath))
            Refuse(item.pcPath + " is a folder, not a file", ErrorKind::PcFile);
        std::error_code unreadable;
        if (!fs::is_regular_file(item.pcPath, unreadable) ||
            !std::ifstream(item.pcPath, std::ios::binary))
            Refuse("Cannot read the file " + item.pcPath, ErrorKind::PcFile);
        if (const std::optional<std::string> why = WhyNotAnObject(
                fs::path(item.pcPath).filename().string(), fs::file_size(item.pcPath)))
            Refuse(*why, ErrorKind::PcFile);
        if (const Entry* existing = FindEntry(before, name)) {
            if (existing->IsDirectory())
                Refuse(ShownPath(folder, name) + " is a directory on the calculator");
            if (!item.replace)
                Refuse(ShownPath(folder, name) + " already exists on the calculator",
                       ErrorKind::Exists);
        }
        for (const std::string& earlier : names)
            if (earlier == name)
                Refuse("Two files would both be stored as " + ShownPath(folder, name));
        names.push_back(name);
    }
    // What a checked put sent, to compare the object with afterwards.
    std::vector<std::optional<std::string>> sent(items.size());
    std::vector<int> tries(items.size(), 1);  // the try that stored each
    Listing after = Changing(folder, [&] {
        for (std::size_t i = 0; i < items.size(); ++i)
            sent[i] = Sent(folder, items[i], names[i], FindEntry(before, names[i]), 1, &tries[i]);
    });
    for (const std::string& name : names)
        if (!FindEntry(after, name))
            throw Error(ErrorKind::NotDone,
                        "The calculator did not store " + ShownPath(folder, name));
    std::vector<std::string> differ;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // An object read back as other bytes than were sent is this put's own: on a line that
        // needed blocks sent again, it is stored over again.
        while (sent[i]) {
            if (ReadBackMatches(folder, names[i], *sent[i], FindEntry(after, names[i])->size))
                break;
            if (!TriesAgain(tries[i])) {
                differ.push_back(ShownPath(folder, names[i]));
                break;
            }
            after = Changing(folder, [&] {
                sent[i] = Sent(folder, items[i], names[i], true, tries[i] + 1, &tries[i]);
            });
            if (!FindEntry(after, names[i]))
                throw Error(ErrorKind::NotDone,
                            "The calculator did not store " + ShownPath(folder, names[i]));
        }
    }
    if (!differ.empty()) {
        std::string shown;
        for (const std::string& path : differ) shown += (shown.empty() ? "" : ", ") + path;
        throw Error(ErrorKind::NotDone,
                    "The calculator stored other bytes than were sent: " + shown +
                        (differ.size() == 1 ? " differs" : " differ") +
                        " from the file (read back twice). The line is bad: copy again.",
                    true);
    }
    return after;
}

std::optional<std::string> Session::Worker::Sent(const Folder& folder, const PutItem& item,
                                                 const std::string& name, bool existed,
                                                 int firstAttempt, int* stored) {
    for (int attempt = firstAttempt;; ++attempt) {
        attempt_ = attempt;
        Enter(folder);
        platform::FileSnapshot file = platform::FileSnapshot::Take(item.pcPath);
        std::optional<std::string> bytes;
        if (file.Ok()) bytes = file.Bytes();
        const int owedMs =
            PutOwedMs(bytes ? std::optional<std::int64_t>(bytes->size()) : std::nullopt);
        TTransferOutcome outcome;
        bool moved = false;
        try {
            outcome = Move(
                TransferDirection::ToCalculator,
                [&](const TTransferWatch& watch, const TXModemServer::TCaptionEvent& started) {
                    return server_.PutFile(name, item.pcPath, std::move(file), watch, started);
                },
                owedMs);
            moved = true;
        } catch (const LineLost&) {
            throw;
        } catch (const ConnectionFailed&) {
            // The name or the clean-up text went unanswered: the listing says what is there.
            if (!TriesAgain(attempt)) throw;
            outcome.failure = ConnectionError;
        }
        if (moved) Counted(outcome, true, name, 1);
        attempt_ = 1;
        // An end never answered: the listing after the put says whether the object is there.
        if (outcome || outcome.endUnconfirmed) {
            if (stored) *stored = attempt;
            // Blocks the calculator checked with a CRC need no read-back on a noisy line.
            const bool trusted =
                item.verify == Verify::WhenNoisy && CarriedACrc(outcome.blockCheck);
            return Checks(item.verify) && !trusted ? bytes : std::nullopt;
        }
        const std::optional<bool> holds = StoredNow(folder, name);
        // Known to hold nothing under the name, the object the put was to replace, or the put's
        // own incomplete object: the next put stores over it.
        if (!outcome.failedOnPc && holds && TriesAgain(attempt)) continue;
        TransferFailed(outcome, "Copying " + item.pcPath + " to the calculator failed",
                       StoredText(ShownPath(folder, name), holds, existed));
    }
}

bool Session::Worker::ReadBackMatches(const Folder& folder, const std::string& name,
                                      const std::string& sent, std::int64_t size) {
    const FetchedCopies copies;
    std::vector<std::string> fetched;
    const GetItem item{folder, name, {}, Verify::Never};
    for (int fetch = 1; fetch <= kMostFetches; ++fetch) {
        Retried([&] {
            Fetch(item, copies.Path(fetch), size, fetch,
                  "Reading " + ShownPath(folder, name) +
                      " back from the calculator to check it failed");
        });
        std::string copy = ReadWhole(copies.Path(fetch));
        if (StoredAsSent(sent, copy)) return true;
        // Two fetches that agree on bytes other than those sent: the put itself went wrong.
        if (std::find(fetched.begin(), fetched.end(), copy) != fetched.end()) return false;
        fetched.push_back(std::move(copy));
    }
    throw Error(ErrorKind::Connection,
                "Reading " + ShownPath(folder, name) +
                    " back from the calculator to check it failed: the line is bad: " +
                    std::to_string(kMostFetches) + " copies read back all differ",
                true);
}

Listing Session::Worker::Delete(const Folder& folder, const std::vector<std::string>& names,
                                FolderContents contents) {
    for (const std::string& name : names) CheckCarried(name);
    for (const std::string& name : names) {
        const Entry entry = FindObject(folder, name);
        if (!entry.IsDirectory() || contents == FolderContents::DeleteToo) continue;
        Folder inside = folder;
        inside.push_back(name);
        if (!List(inside, Freshness::Cached).empty())
            Refuse(ShownPath(folder, name) + " is a directory that is not empty",
                   ErrorKind::FolderNotEmpty);
    }
    const Listing after = Changing(folder, [&] {
        for (const std::string& name : names) {
            Enter(folder);
            server_.DeleteObject(name);
        }
    });
    for (const std::string& name : names)
        if (FindEntry(after, name))
            throw Error(ErrorKind::NotDone,
                        "The calculator did not delete " + ShownPath(folder, name));
    return after;
}

Listing Session::Worker::Rename(const Folder& folder, const std::string& oldName,
                                const std::string& newName) {
    // The rename text purges the old name before it stores the new one: a name the calculator
    // cannot store under would cost the object.
    CheckStorable(newName);
    CheckCarried(oldName);
    const Entry entry = FindObject(folder, oldName);
    if (FindEntry(List(folder, Freshness::Cached), newName))
        Refuse(ShownPath(folder, newName) + " already exists on the calculator", ErrorKind::Exists);
    if (entry.IsDirectory()) {
        // The calculator's rename recalls and stores an object, which a folder is not: an empty
        // one is made anew under the new name and the old one removed; one with objects in it
        // would lose them.
        Folder inside = folder;
        inside.push_back(oldName);
        if (!List(inside, Freshness::Cached).empty())
            Refuse(ShownPath(folder, oldName) +
                   " holds objects: the calculator renames objects and empty folders only");
    }
    const Listing after = Changing(folder, [&] {
        Enter(folder);
        if (entry.IsDirectory()) {
            server_.MakeDirectory(newName);
            server_.DeleteObject(oldName);
        } else {
            server_.RenameObject(oldName, newName);
        }
    });
    if (FindEntry(after, oldName) || !FindEntry(after, newName))
        throw Error(ErrorKind::NotDone, "The calculator did not rename " +
                                            ShownPath(folder, oldName) + " to " +
                                            Latin1ToUtf8(newName));
    return after;
}

Listing Session::Worker::MakeFolder(const Folder& folder, const std::string& name) {
    CheckStorable(name);
    if (FindEntry(List(folder, Freshness::Cached), name))
        Refuse(ShownPath(folder, name) + " already exists on the calculator", ErrorKind::Exists);
    const Listing after = Changing(folder, [&] {
        Enter(folder);
        server_.MakeDirectory(name);
    });
    const Entry* made = FindEntry(after, name);
    if (!made || !made->IsDirectory())
        throw Error(ErrorKind::NotDone,
                    "The calculator did not make the folder " + ShownPath(folder, name));
    return after;
}

backup::TJobResult Session::Worker::Job(const JobBody& job, bool changes) {
    JobRelay relay(
        [this](const backup::TJobProgress& progress) {
            if (observer_.job) Post([call = observer_.job, progress] { call(progress); });
        },
        [this](std::function<void()> call) { Post(std::move(call)); }, observer_,
        [this] { return GiveWay(); },
        [this, changes](const Folder& folder, const std::vector<backup::TCalcEntry>& entries) {
            // What a job that stores reads may change under it.
            if (changes) return;
            Listing listing;
            for (const backup::TCalcEntry& found : entries) {
                Entry e;
                e.calcName = found.path.back();
                e.displayName = Latin1ToUtf8(e.calcName);
                e.kind = KindOfTypeCode(found.typeCode);
                e.typeCode = found.typeCode;
                e.size = e.IsDirectory() ? 0 : found.listedSize;
                listing.push_back(std::move(e));
            }
            Keep(folder, std::move(listing));
        });
    current_.reset();
    struct Afterwards {
        Worker& worker;
        bool changes;
        ~Afterwards() {
            if (changes)
                worker.ForgetEverything();
            else
                worker.current_.reset();
        }
    } afterwards{*this, changes};
    backup::TJobResult result = job(server_, relay);
    if (result.cancelled) throw platform::OperationCancelled();
    return result;
}

Session::Session(Deliver deliver, Observer observer)
    : worker_(std::make_unique<Worker>(std::move(deliver), std::move(observer))) {}

Session::~Session() {
    Worker::End(std::move(worker_));
}

void Session::SetPortLister(PortLister lister) {
    worker_->portLister = std::move(lister);
}

OperationHandle Session::Connect(PortChoice port, LineSpeed speed, Callback<ConnectionInfo> done) {
    return worker_->Enqueue<ConnectionInfo>(
        "Connecting", [w = worker_.get(), port, speed] { return w->Connect(port, speed); },
        std::move(done));
}

OperationHandle Session::FreeMemory(Callback<std::string> done) {
    return worker_->Enqueue<std::string>(
        "Reading the free memory", [w = worker_.get()] { return w->FreeMemory(); }, std::move(done),
        false, std::stop_source(), true);
}

OperationHandle Session::List(Folder folder, Callback<Listing> done, Freshness freshness) {
    const std::string what = "Reading " + ShownFolder(folder);
    return worker_->Enqueue<Listing>(
        what, [w = worker_.get(), folder, freshness] { return w->List(folder, freshness); },
        std::move(done), false, std::stop_source(), true);
}

OperationHandle Session::Get(std::vector<GetItem> items, Callback<Nothing> done) {
    return worker_->Enqueue<Nothing>(
        "Copying from the calculator", [w = worker_.get(), items] { return w->Get(items); },
        std::move(done), false, std::stop_source(), true);
}

OperationHandle Session::Put(Folder folder, std::vector<PutItem> items, Callback<Listing> done) {
    return worker_->Enqueue<Listing>(
        "Copying to the calculator",
        [w = worker_.get(), folder, items] { return w->Put(folder, items); }, std::move(done));
}

OperationHandle Session::Delete(Folder folder, std::vector<std::string> names,
                                FolderContents contents, Callback<Listing> done) {
    return worker_->Enqueue<Listing>(
        "Deleting",
        [w = worker_.get(), folder, names, contents] { return w->Delete(folder, names, contents); },
        std::move(done));
}

OperationHandle Session::Rename(Folder folder, std::string oldName, std::string newName,
                                Callback<Listing> done) {
    return worker_->Enqueue<Listing>(
        "Renaming",
        [w = worker_.get(), folder, oldName, newName] {
            return w->Rename(folder, oldName, newName);
        },
        std::move(done));
}

OperationHandle Session::MakeFolder(Folder folder, std::string name, Callback<Listing> done) {
    return worker_->Enqueue<Listing>(
        "Making a folder",
        [w = worker_.get(), folder, name] { return w->MakeFolder(folder, name); }, std::move(done));
}

OperationHandle Session::Backup(backup::TBackupOptions options, Callback<backup::TJobResult> done) {
    return worker_->Enqueue<backup::TJobResult>(
        "Backing up",
        [w = worker_.get(), options] {
            return w->Job(
                [&](TXModemServer& server, backup::IJobProgress& progress) {
                    return backup::RunBackup(server, options, &progress);
                },
                false);
        },
        std::move(done));
}

OperationHandle Session::Restore(backup::TRestoreOptions options,
                                 Callback<backup::TJobResult> done) {
    return worker_->Enqueue<backup::TJobResult>(
        "Restoring",
        [w = worker_.get(), options] {
            return w->Job(
                [&](TXModemServer& server, backup::IJobProgress& progress) {
                    return backup::RunRestore(server, options, &progress);
                },
                !options.verify);
        },
        std::move(done));
}

OperationHandle Session::CopyFolderFrom(Folder folder, std::string pcParent,
                                        Callback<backup::TJobResult> done) {
    return worker_->Enqueue<backup::TJobResult>(
        "Copying from the calculator",
        [w = worker_.get(), folder, pcParent] {
            return w->Job(
                [&](TXModemServer& server, backup::IJobProgress& progress) {
                    return backup::CopyFolderFromCalculator(server, folder, pcParent, &progress);
                },
                false);
        },
        std::move(done));
}

OperationHandle Session::CopyFolderTo(std::string pcFolder, Folder parent, bool replace,
                                      Callback<backup::TJobResult> done) {
    return worker_->Enqueue<backup::TJobResult>(
        "Copying to the calculator",
        [w = worker_.get(), pcFolder, parent, replace] {
            return w->Job(
                [&](TXModemServer& server, backup::IJobProgress& progress) {
                    return backup::CopyFolderToCalculator(server, pcFolder, parent, replace,
                                                          &progress);
                },
                true);
        },
        std::move(done));
}

OperationHandle Session::Walk(Folder top, std::function<void(const WalkReport&)> listed,
                              Callback<Nothing> done) {
    auto walk = std::make_shared<Worker::WalkState>();
    walk->left.push_back(std::move(top));
    walk->known = 1;
    walk->listed_ = std::move(listed);
    walk->done = std::move(done);
    worker_->WalkStep(walk);
    return OperationHandle(walk->stop, 0);
}

void Session::CancelAll() {
    worker_->CancelAll();
}

std::vector<OperationInfo> Session::Operations() const {
    return worker_->Operations();
}

void Session::Cancel(std::uint64_t id) {
    worker_->Cancel(id);
}

std::optional<Listing> Session::CachedListing(const Folder& folder) const {
    return worker_->Cached(folder);
}

}  // namespace kalix::session
