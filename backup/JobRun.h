#pragma once
// One job's transfers, one after the other, with the whole job's progress: the server's
// transfer view is wrapped for each transfer, so that its reports also move the job's bar and
// its cancel ends the job.
#include <chrono>
#include <cstdint>
#include <functional>

#include "backup/CalcTree.h"
#include "backup/JobProgress.h"
#include "platform/Clock.h"

namespace kalix {
class TXModemServer;
}

namespace kalix::backup {

class TJobRun {
  public:
    TJobRun(TXModemServer& server, IJobProgress* progress, int objects, std::int64_t bytesTotal);

    // Runs `transfer` (a GetFile or PutFile call) as the next object, of `bytes` bytes. True
    // when it succeeded, false when it was cancelled; raises with the transfer's own error
    // text when it failed. `what` words the failure: "Copying X from the calculator".
    bool Transfer(const TCalcPath& path, std::int64_t bytes, const std::string& what,
                  const std::function<bool()>& transfer);
    bool CancelRequested() const { return progress_ && progress_->CancelRequested(); }
    void Report();

    // Called by the wrapped view with a transfer report's position in the object.
    void ObjectProgress(std::int64_t position);

  private:
    TXModemServer& server_;
    IJobProgress* progress_;
    TJobProgress state_;
    std::int64_t objectStart_ = 0;  // bytes done before the object under way
    std::int64_t objectBytes_ = 0;
    platform::Clock::time_point start_;  // the time left is reckoned on the transfers' clock
};

}  // namespace kalix::backup
