#pragma once
// One job's transfers, one after the other, with the whole job's progress: each transfer's
// reports also move the job's bars, the job's cancel ends the transfer, and the time left
// follows each object's stages.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "backup/CalcTree.h"
#include "backup/JobProgress.h"
#include "backup/TimeLeft.h"
#include "link/Server.h"
#include "link/Timing.h"
#include "platform/Clock.h"

namespace kalix::backup {

// The calculator sends a few bytes more than its listing gives (as GetFile counts them).
inline constexpr std::int64_t kFetchExtraBytes = timing::kGetExtraBytes;

struct TJobObject {
    TCalcPath path;          // from the calculator's top, the object's name last
    std::int64_t bytes = 0;  // a fetch: the listed size and kFetchExtraBytes; a put: the file's
};

// Reports a step of a phase before the objects (Checking, MakingFolders).
void ReportStep(IJobProgress* progress, TJobPhase phase, int step, int steps,
                const TCalcPath& current);

class TJobRun {
  public:
    TJobRun(TXModemServer& server, IJobProgress* progress, TJobDirection direction,
            std::vector<TJobObject> objects);

    // Runs the next object: changes to its folder unless the previous object was in it, then
    // runs `transfer` (a GetFile or PutFile call in that folder, with the watch and caption
    // event it is given). True when it succeeded, false when it was cancelled; raises with the
    // transfer's own error text when it failed. `what` words the failure: "Copying X from the
    // calculator".
    using TObjectTransfer =
        std::function<TTransferOutcome(const TTransferWatch&, const TXModemServer::TCaptionEvent&)>;
    bool Transfer(const std::string& what, const TObjectTransfer& transfer);
    // Passes over the next object, which is not transferred.
    void Skip();
    bool CancelRequested() const { return progress_ && progress_->CancelRequested(); }
    void Report();

    // The blocks start and end, and where they are.
    void MovingStarted();
    void MovingEnded();
    void ObjectProgress(std::int64_t position);

  private:
    double Now() const;

    TXModemServer& server_;
    IJobProgress* progress_;
    TJobDirection direction_;
    std::vector<TJobObject> objects_;
    TJobProgress state_;
    std::optional<TCalcPath> folder_;  // the calculator's current folder, once changed to
    std::int64_t objectStart_ = 0;     // bytes done before the object under way
    TTimeLeft timeLeft_;
    platform::Clock::time_point start_;  // the time left is reckoned on the transfers' clock
};

}  // namespace kalix::backup
