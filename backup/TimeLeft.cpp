#include "backup/TimeLeft.h"

#include <algorithm>

#include "link/Commands.h"
#include "link/Timing.h"
#include "link/Transfer.h"

namespace kalix::backup {

namespace {

// The link's waits, in seconds.
constexpr double Seconds(int ms) {
    return ms / 1000.0;
}
constexpr double kReadPause = Seconds(timing::kReadPause);
constexpr double kDrain = Seconds(timing::kDrainTimeout);  // before a letter, the line quiet
constexpr double kAfterLetter = Seconds(timing::kAfterLetter);
constexpr double kGetSettle = Seconds(timing::kGetSettle);
constexpr double kPutPause = Seconds(timing::kPutPause);
constexpr double kPutSettle = Seconds(timing::kPutSettle);

constexpr std::int64_t kBlockData = kBlockSize;
constexpr std::int64_t kBlockFrame = 1 + 2 + kBlockData + 1;  // header, number, data, sum
constexpr std::size_t kFrameOverhead = 3;                     // length, check
constexpr std::int64_t kFetchExtra = timing::kGetExtraBytes;

std::int64_t BlocksOf(std::int64_t bytes) {
    return (bytes + kBlockData - 1) / kBlockData;
}

}  // namespace

TProtocolCosts::TProtocolCosts(int bitsPerSecond)
    : bytesPerSecond_((bitsPerSecond > 0 ? bitsPerSecond : 9600) / 10.0) {}

double TProtocolCosts::Wire(std::int64_t bytes) const {
    return static_cast<double>(bytes) / bytesPerSecond_;
}

// The drain finds the line quiet, then the letter goes.
double TProtocolCosts::Letter() const {
    return kReadPause + kDrain + kAfterLetter + Wire(1);
}

// The frame goes out; its ACK is read after the pause, once the frame and the ACK crossed.
double TProtocolCosts::Frame(std::size_t dataBytes) const {
    return std::max(kReadPause, Wire(static_cast<std::int64_t>(dataBytes + kFrameOverhead + 1)));
}

// Each block and its answer: two reads with their pauses on the receiving side, one on the
// sending side, while the block crosses the line; whichever is longer.
double TProtocolCosts::Blocks(std::int64_t blocks) const {
    return static_cast<double>(blocks) * std::max(2 * kReadPause, Wire(kBlockFrame + 1));
}

double TProtocolCosts::ChangeDir(const std::string& linkPath) const {
    std::string dir = linkPath + "\\";
    while (dir.find("\\\\") != std::string::npos) dir.erase(dir.find("\\\\"), 1);
    return Letter() + Frame(ChangeDirText(dir).size());
}

TObjectCost TProtocolCosts::Fetch(const std::string& name, std::int64_t listedSize,
                                  double changeDir) const {
    TObjectCost cost;
    cost.asking = changeDir + Letter() + Frame(name.size());
    // The start signal, the blocks, the EOT read after its pause.
    cost.moving = Wire(1) + Blocks(BlocksOf(std::max<std::int64_t>(listedSize, 0) + kFetchExtra)) +
                  std::max(kReadPause, Wire(2));
    cost.settling = kGetSettle;
    return cost;
}

TObjectCost TProtocolCosts::Send(const std::string& name, std::int64_t bytes,
                                 double changeDir) const {
    TObjectCost cost;
    cost.asking = changeDir + Letter() + Frame(name.size());
    // The calculator's start signal, then the blocks and the EOT, each read after its pause.
    cost.moving = std::max(kReadPause, Wire(1)) +
                  Blocks(BlocksOf(std::max<std::int64_t>(bytes, 0))) +
                  std::max(kReadPause, Wire(2));
    cost.settling = kPutPause + Letter() + Frame(PutCleanupText(name).size()) +
                    PutSettleWait(bytes) / 1000.0 + kPutSettle;
    return cost;
}

TTimeLeft::TTimeLeft(std::vector<TObjectCost> plan) : plan_(std::move(plan)) {}

void TTimeLeft::ObjectStarted(double now) {
    stage_ = Stage::Asking;
    objectStart_ = movingStart_ = movingEnd_ = now;
}

void TTimeLeft::MovingStarted(double now) {
    stage_ = Stage::Moving;
    movingStart_ = movingEnd_ = now;
}

void TTimeLeft::MovingEnded(double now) {
    stage_ = Stage::Settling;
    movingEnd_ = now;
}

void TTimeLeft::ObjectEnded(double now) {
    if (next_ >= plan_.size()) return;
    const TObjectCost& cost = plan_[next_];
    const double moving = movingEnd_ - movingStart_;
    movingTaken_ += moving;
    movingModeled_ += cost.moving;
    fixedTaken_ += (now - objectStart_) - moving;
    fixedModeled_ += cost.asking + cost.settling;
    ++next_;
    stage_ = Stage::Between;
}

double TTimeLeft::FixedScale() const {
    return fixedModeled_ > 0 && fixedTaken_ > 0 ? fixedTaken_ / fixedModeled_ : 1.0;
}

double TTimeLeft::MovingScale() const {
    return movingModeled_ > 0 && movingTaken_ > 0 ? movingTaken_ / movingModeled_ : 1.0;
}

double TTimeLeft::SecondsLeft(double now) const {
    const double fixed = FixedScale(), moving = MovingScale();
    double left = 0;
    for (std::size_t i = next_; i < plan_.size(); ++i) {
        const TObjectCost& c = plan_[i];
        double asking = c.asking * fixed, movingPart = c.moving * moving,
               settling = c.settling * fixed;
        if (i == next_) {
            // The stage under way has had part of its time; a stage that runs over its share
            // counts as about to end.
            switch (stage_) {
                case Stage::Between:
                    break;
                case Stage::Asking:
                    asking = std::max(0.0, asking - (now - objectStart_));
                    break;
                case Stage::Moving:
                    asking = 0;
                    movingPart = std::max(0.0, movingPart - (now - movingStart_));
                    break;
                case Stage::Settling:
                    asking = movingPart = 0;
                    settling = std::max(0.0, settling - (now - movingEnd_));
                    break;
            }
        }
        left += asking + movingPart + settling;
    }
    return left;
}

}  // namespace kalix::backup
