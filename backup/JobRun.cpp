#include "backup/JobRun.h"

#include <algorithm>
#include <memory>

#include "link/Blocks.h"
#include "link/Line.h"
#include "link/Server.h"
#include "link/WaitingTransferView.h"

namespace kalix::backup {

namespace {

// The server's own view in front, the job behind it.
class TJobTransferView : public ITransferView {
  public:
    TJobTransferView(std::unique_ptr<ITransferView> inner, TJobRun& run)
        : inner(std::move(inner)), run_(run) {}

    int ShowTransfer(const std::string& caption, bool showCancel) override {
        result = inner->ShowTransfer(caption, showCancel);
        return result;
    }
    void UpdateProgress(const std::string& text, int kind, int position, int total) override {
        inner->UpdateProgress(text, kind, position, total);
        if (kind == rkError) lastError = text;
        if (kind == rkProgress) run_.ObjectProgress(position);
        // A view without a Cancel of its own (the command line's) ends on the job's cancel.
        if (run_.CancelRequested())
            if (auto* waiting = dynamic_cast<TWaitingTransferView*>(inner.get()))
                waiting->RequestCancel();
    }

    std::unique_ptr<ITransferView> inner;
    int result = 0;
    std::string lastError;

  private:
    TJobRun& run_;
};

}  // namespace

TJobRun::TJobRun(TXModemServer& server, IJobProgress* progress, int objects,
                 std::int64_t bytesTotal)
    : server_(server), progress_(progress), start_(platform::Clock::now()) {
    state_.objects = objects;
    state_.bytesTotal = bytesTotal;
}

void TJobRun::Report() {
    if (!progress_) return;
    const double elapsed = std::chrono::duration<double>(platform::Clock::now() - start_).count();
    state_.secondsLeft = state_.bytesDone > 0
                             ? elapsed * static_cast<double>(state_.bytesTotal - state_.bytesDone) /
                                   static_cast<double>(state_.bytesDone)
                             : -1;
    progress_->JobProgress(state_);
}

void TJobRun::ObjectProgress(std::int64_t position) {
    state_.bytesDone = objectStart_ + std::clamp<std::int64_t>(position, 0, objectBytes_);
    Report();
}

bool TJobRun::Transfer(const TCalcPath& path, std::int64_t bytes, const std::string& what,
                       const std::function<bool()>& transfer) {
    if (CancelRequested()) return false;
    ++state_.object;
    state_.current = ShownPath(path);
    objectStart_ = state_.bytesDone;
    objectBytes_ = bytes;
    Report();

    auto owned = std::make_unique<TJobTransferView>(std::move(server_.Progress), *this);
    TJobTransferView* view = owned.get();
    server_.Progress = std::move(owned);
    // The server gets its own view back however the transfer ends.
    struct Restore {
        TXModemServer& server;
        TJobTransferView* view;
        ~Restore() {
            std::unique_ptr<ITransferView> wrapper = std::move(server.Progress);
            server.Progress = std::move(view->inner);
        }
    } restore{server_, view};

    const bool succeeded = transfer();
    if (!succeeded) {
        if (view->result == ITransferView::mrCancel || CancelRequested()) return false;
        RaiseError(what + " failed" + (view->lastError.empty() ? "" : ": " + view->lastError));
    }
    state_.bytesDone = objectStart_ + bytes;
    Report();
    return true;
}

}  // namespace kalix::backup
