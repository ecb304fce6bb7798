/*
 * Turns a snapshot of a job's progress into the lines shown to the user. Each function works from
 * its argument alone, so they may be called in any order. The phase decides first which line has
 * anything to say, then the object number and its stage. BytesLine ends with what TimeLeftText
 * gives, when it gives anything.
 */
#include "backup/JobText.h"

#include <cmath>

namespace kalix::backup {

namespace {

// An empty path is the top folder itself; shown as it is, the line would end after its colon.
std::string Place(const std::string& path) {
    return path.empty() ? std::string("the top folder") : path;
}

std::string OfSteps(const char* what, const TJobProgress& p) {
    return std::string(what) + " " + std::to_string(p.step) + " of " + std::to_string(p.steps) +
           ": " + Place(p.current);
}

const char* Verb(TJobDirection direction) {
    switch (direction) {
        case TJobDirection::Fetch:
            return "fetch";
        case TJobDirection::Send:
            return "send";
        case TJobDirection::Compare:
            return "compare";
    }
    return "";
}

}  // namespace

std::string JobLine(const TJobProgress& p) {
    switch (p.phase) {
        case TJobPhase::Reading:
            return OfSteps("Reading folder", p);
        case TJobPhase::Checking:
            return OfSteps("Checking the backup's file", p);
        case TJobPhase::MakingFolders:
            return OfSteps("Making folder", p);
        case TJobPhase::Transferring:
            break;
    }
    // Object 0 means that none has begun, so the line gives the count: "17 objects to fetch", "1
    // object to send".
    if (p.object == 0)
        return std::to_string(p.objects) + (p.objects == 1 ? " object to " : " objects to ") +
               Verb(p.direction);
    return "Object " + std::to_string(p.object) + " of " + std::to_string(p.objects) + ": " +
           p.current;
}

std::string ObjectLine(const TJobProgress& p) {
    if (p.phase != TJobPhase::Transferring || p.object == 0) return {};
    // A compare receives its objects too, so it shares the fetch's wording up to Done.
    const bool send = p.direction == TJobDirection::Send;
    switch (p.stage) {
        case TObjectStage::Asking:
            return send ? "Offering " + p.current + " to the calculator"
                        : "Asking the calculator for " + p.current;
        case TObjectStage::Moving:
            return (send ? "Sending " : "Receiving ") + p.current + ": " +
                   std::to_string(p.objectBytesDone) + " of " + std::to_string(p.objectBytes) +
                   " bytes";
        case TObjectStage::Settling:
            return send ? p.current + " sent; the calculator stores it"
                        : p.current + " received; the calculator settles";
        case TObjectStage::Done:
            return p.current + (send                                    ? " sent"
                                : p.direction == TJobDirection::Compare ? " received and compared"
                                                                        : " received");
    }
    return {};
}

std::string BytesLine(const TJobProgress& p) {
    if (p.phase != TJobPhase::Transferring) return {};
    // The division rounds down: 2048 of 6831 gives 29, not 30. A job of no bytes counts as 100%
    // and is never divided by.
    const long long percent = p.bytesTotal > 0 ? p.bytesDone * 100 / p.bytesTotal : 100;
    std::string line = std::to_string(p.bytesDone) + " of " + std::to_string(p.bytesTotal) +
                       " bytes (" + std::to_string(percent) + "%)";
    const std::string left = TimeLeftText(p.secondsLeft);
    return left.empty() ? line : line + ", " + left;
}

std::string TimeLeftText(double seconds) {
    // A negative time means not known; BytesLine then leaves off its comma as well.
    if (seconds < 0) return {};
    // Rounded before it is split, so 59.6 becomes "1 min 0 s" and not "60 s".
    const long whole = std::lround(seconds);
    if (whole < 60) return "about " + std::to_string(whole) + " s left";
    return "about " + std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s left";
}

}  // namespace kalix::backup
