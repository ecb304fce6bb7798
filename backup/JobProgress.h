#pragma once
// The progress of a whole job (a backup, a restore, a folder copy) as a terminal line and a Qt
// dialog both show it. The per-object bar stays with the server's ITransferView.
#include <cstdint>
#include <string>

namespace kalix::backup {

struct TJobProgress {
    int object = 0;       // the object under way, 1 to objects; 0 before the first
    int objects = 0;      // objects the job transfers (unchanged ones are not counted)
    std::string current;  // the object's calculator path, UTF-8, "/" between names
    std::int64_t bytesDone = 0;
    std::int64_t bytesTotal = 0;
    double secondsLeft = -1;  // below 0 while not known
};

class IJobProgress {
  public:
    virtual ~IJobProgress() = default;
    // After the plan is made, at each object's start and end, and with each transfer report.
    virtual void JobProgress(const TJobProgress& progress) = 0;
    // Asked between objects and during transfers; true ends the job as cancelled. A cancel of
    // the server's transfer view (mrCancel) ends the job the same way.
    virtual bool CancelRequested() { return false; }
};

}  // namespace kalix::backup
