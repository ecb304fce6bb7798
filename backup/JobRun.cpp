/*
 * Runs the transfers of one job in a fixed order and reports how far the job has come. The object
 * list is handed over at construction, where the byte total and the time estimate are made from
 * it. After that each object takes one call, Transfer or Skip, in list order, because the count in
 * state_.object is also the index of the next object. Transfer changes folder when needed, then
 * runs the caller's function, whose callbacks update the shared state_ and send it out through
 * Report.
 */
#include "backup/JobRun.h"

#include <algorithm>
#include <memory>

#include "link/Blocks.h"
#include "link/Line.h"

namespace kalix::backup {

namespace {

int LineSpeed(const TXModemServer& server) {
    return server.PortHandle ? server.PortHandle.BitsPerSecond() : 0;
}

// Each path needs at least one name, as its last is split off. A folder change is costed only
// where the folder differs from the object before: for A/x, A/y, B/z the first and third pay for
// one, as in Transfer.
std::vector<TObjectCost> Costs(const TXModemServer& server, TJobDirection direction,
                               const std::vector<TJobObject>& objects) {
    const TProtocolCosts costs(LineSpeed(server));
    std::vector<TObjectCost> plan;
    std::optional<TCalcPath> folder;
    for (const TJobObject& o : objects) {
        const TCalcPath in(o.path.begin(), o.path.end() - 1);
        const double changeDir = folder == in ? 0.0 : costs.ChangeDir(LinkPath(in));
        folder = in;
        // A fetch's bytes already include kFetchExtraBytes, which come off again here to leave the
        // listed size.
        plan.push_back(direction == TJobDirection::Send
                           ? costs.Send(o.path.back(), o.bytes, changeDir)
                           : costs.Fetch(o.path.back(), o.bytes - kFetchExtraBytes, changeDir));
    }
    return plan;
}

}  // namespace

// Starts from a fresh TJobProgress, so the byte counts stay 0 and secondsLeft stays -1, not known.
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

// The costs are taken from objects_, since the parameter has been moved from by then; objects_
// must therefore be declared before timeLeft_.
TJobRun::TJobRun(TXModemServer& server, IJobProgress* progress, TJobDirection direction,
                 std::vector<TJobObject> objects)
    : server_(server),
      progress_(progress),
      direction_(direction),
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

// The clamp keeps one object from counting beyond its own size. With objects of 100 and 50 bytes,
// position 20 in the second gives 100 + 20 = 120 of 150.
void TJobRun::ObjectProgress(std::int64_t position) {
    state_.objectBytesDone = std::clamp<std::int64_t>(position, 0, state_.objectBytes);
    state_.bytesDone = objectStart_ + state_.objectBytesDone;
    Report();
}

// A skipped object's bytes count as done, so that the job can still reach bytesTotal. One call too
// many makes at() throw.
void TJobRun::Skip() {
    const TJobObject& object = objects_.at(static_cast<std::size_t>(state_.object));
    ++state_.object;
    state_.bytesDone += object.bytes;
    Report();
}

// False means cancelled; any other failure raises with the last error text reported.
bool TJobRun::Transfer(const std::string& what, const TObjectTransfer& transfer) {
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

    // A fetch changes nothing on the calculator: what the user reads meanwhile goes first.
    if (direction_ == TJobDirection::Fetch && progress_ && progress_->GiveWay()) folder_.reset();
    const TCalcPath folder(object.path.begin(), object.path.end() - 1);
    if (folder_ != folder) {
        folder_.reset();  // unknown, should the change fail
        server_.ChangeDir(LinkPath(folder));
        folder_ = folder;
    }

    // The job's cancel ends the blocks at the next report; a stop of the thread's operation
    // ends them on its own.
    std::stop_source cancel;
    std::string lastError;
    const TTransferWatch watch{cancel.get_token(),
                               [&](const std::string& text, int kind, int position, int total) {
                                   if (progress_)
                                       progress_->TransferReported(text, kind, position, total);
                                   if (kind == rkError) lastError = text;
                                   if (kind == rkProgress) ObjectProgress(position);
                                   if (kind == rkDone) MovingEnded();
                                   if (CancelRequested()) cancel.request_stop();
                               }};
    const TTransferOutcome outcome = transfer(watch, [&](const std::string& caption) {
        MovingStarted();
        if (progress_) progress_->TransferStarted(caption, direction_);
    });
    // A cancel is looked at only when the transfer did not succeed: an object that got through
    // still counts as done, and the next call checks for the cancel before it starts.
    if (!outcome.succeeded) {
        if (outcome.stopped || CancelRequested()) return false;
        RaiseError(what + " failed" + (lastError.empty() ? "" : ": " + lastError));
    }
    timeLeft_.ObjectEnded(Now());
    state_.stage = TObjectStage::Done;
    state_.objectBytesDone = object.bytes;
    state_.bytesDone = objectStart_ + object.bytes;
    Report();
    return true;
}

}  // namespace kalix::backup
