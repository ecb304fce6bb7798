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
        run_.MovingStarted();
        result = inner->ShowTransfer(caption, showCancel);
        run_.MovingEnded();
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

int LineSpeed(const TXModemServer& server) {
    return server.PortHandle ? server.PortHandle.BitsPerSecond() : 0;
}

std::vector<TObjectCost> Costs(const TXModemServer& server, TJobDirection direction,
                               const std::vector<TJobObject>& objects) {
    const TProtocolCosts costs(LineSpeed(server));
    std::vector<TObjectCost> plan;
    std::optional<TCalcPath> folder;
    for (const TJobObject& o : objects) {
        const TCalcPath in(o.path.begin(), o.path.end() - 1);
        const double changeDir = folder == in ? 0.0 : costs.ChangeDir(LinkPath(in));
        folder = in;
        plan.push_back(direction == TJobDirection::Send
                           ? costs.Send(o.path.back(), o.bytes, changeDir)
                           : costs.Fetch(o.path.back(), o.bytes - kFetchExtraBytes, changeDir));
    }
    return plan;
}

}  // namespace

void ReportStep(IJobProgress* progress, TJobPhase phase, int step, int steps,
                const TCalcPath& current) {
    if (!progress) return;
    TJobProgress p;
    p.phase = phase;
    p.step = step;
    p.steps = steps;
    p.current = ShownPath(current);
    progress->JobProgress(p);
}

TJobRun::TJobRun(TXModemServer& server, IJobProgress* progress, TJobDirection direction,
                 std::vector<TJobObject> objects)
    : server_(server),
      progress_(progress),
      objects_(std::move(objects)),
      timeLeft_(Costs(server, direction, objects_)),
      start_(platform::Clock::now()) {
    state_.phase = TJobPhase::Transferring;
    state_.direction = direction;
    state_.objects = static_cast<int>(objects_.size());
    for (const TJobObject& o : objects_) state_.bytesTotal += o.bytes;
}

double TJobRun::Now() const {
    return std::chrono::duration<double>(platform::Clock::now() - start_).count();
}

void TJobRun::Report() {
    if (!progress_) return;
    state_.secondsLeft = timeLeft_.SecondsLeft(Now());
    progress_->JobProgress(state_);
}

void TJobRun::MovingStarted() {
    timeLeft_.MovingStarted(Now());
    state_.stage = TObjectStage::Moving;
    Report();
}

void TJobRun::MovingEnded() {
    timeLeft_.MovingEnded(Now());
    // The last report comes as the last block starts: the object's bytes are all there now.
    state_.stage = TObjectStage::Settling;
    state_.objectBytesDone = state_.objectBytes;
    state_.bytesDone = objectStart_ + state_.objectBytes;
    Report();
}

void TJobRun::ObjectProgress(std::int64_t position) {
    state_.objectBytesDone = std::clamp<std::int64_t>(position, 0, state_.objectBytes);
    state_.bytesDone = objectStart_ + state_.objectBytesDone;
    Report();
}

bool TJobRun::Transfer(const std::string& what, const std::function<bool()>& transfer) {
    if (CancelRequested()) return false;
    const TJobObject& object = objects_.at(static_cast<std::size_t>(state_.object));
    ++state_.object;
    state_.current = ShownPath(object.path);
    state_.stage = TObjectStage::Asking;
    state_.objectBytesDone = 0;
    state_.objectBytes = object.bytes;
    objectStart_ = state_.bytesDone;
    timeLeft_.ObjectStarted(Now());
    Report();

    const TCalcPath folder(object.path.begin(), object.path.end() - 1);
    if (folder_ != folder) {
        folder_.reset();  // unknown, should the change fail
        server_.ChangeDir(LinkPath(folder));
        folder_ = folder;
    }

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
    timeLeft_.ObjectEnded(Now());
    state_.stage = TObjectStage::Done;
    state_.objectBytesDone = object.bytes;
    state_.bytesDone = objectStart_ + object.bytes;
    Report();
    return true;
}

}  // namespace kalix::backup
