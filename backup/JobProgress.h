#pragma once
// The progress of a whole job (a backup, a restore, a verify, a folder copy) as a terminal line
// and a Qt dialog both show it; JobText.h words it the same for both.
#include <cstdint>
#include <string>
#include <vector>

namespace kalix::backup {

struct TCalcEntry;

enum class TJobPhase {
    Reading,        // listing the calculator's folders: folder `step` of `steps` known so far
    Checking,       // reading the backup's files against the manifest: file `step` of `steps`
    MakingFolders,  // making the folders a restore needs: folder `step` of `steps`
    Transferring,   // the objects, one after the other (object 0 before the first)
};

enum class TJobDirection {
    Fetch,    // from the calculator
    Send,     // to the calculator
    Compare,  // from the calculator into a private file, compared with the backup
};

// Where the object under way stands; its bar follows the bytes only while they move.
enum class TObjectStage {
    Asking,    // the directory change, the command and the object's name
    Moving,    // the blocks
    Settling,  // the pauses after the blocks, while the calculator finishes
    Done,
};

struct TJobProgress {
    TJobPhase phase = TJobPhase::Reading;
    TJobDirection direction = TJobDirection::Fetch;
    int step = 0;         // Reading, Checking, MakingFolders: the folder or file under way
    int steps = 0;        //   of this many (Reading: the folders known so far)
    int object = 0;       // the object under way, 1 to objects; 0 before the first
    int objects = 0;      // objects the job transfers (kept or skipped ones are not counted)
    std::string current;  // the folder's or object's calculator path, UTF-8, "/" between names
    TObjectStage stage = TObjectStage::Asking;
    std::int64_t objectBytesDone = 0;
    std::int64_t objectBytes = 0;
    std::int64_t bytesDone = 0;
    std::int64_t bytesTotal = 0;
    double secondsLeft = -1;  // below 0 while not known
};

class IJobProgress {
  public:
    virtual ~IJobProgress() = default;
    // At each phase's steps, after the plan is made, at each object's stages, and with each
    // transfer report.
    virtual void JobProgress(const TJobProgress& progress) = 0;
    // Asked between steps and at each transfer report; true ends the job as cancelled, and a
    // stop of the operation the calling thread runs (platform/Cancel.h) ends its transfer too.
    virtual bool CancelRequested() { return false; }
    // Each object's transfer as a single transfer reports it: its caption as it starts, then its
    // reports (kinds of link/Blocks.h), rkDone last.
    virtual void TransferStarted(const std::string& caption, TJobDirection direction) {
        (void)caption, (void)direction;
    }
    // A folder's listing as the job read it (names in Latin-1, from the calculator's top), so
    // that its caller keeps what the calculator holds without asking again.
    virtual void FolderListed(const std::vector<std::string>& folder,
                              const std::vector<TCalcEntry>& entries) {
        (void)folder, (void)entries;
    }
    virtual void TransferReported(const std::string& text, int kind, int position, int total) {
        (void)text, (void)kind, (void)position, (void)total;
    }
    // Between two objects of a fetch: what the user asked for meanwhile on the same line may run
    // now. True when something ran: the calculator's current folder is then not the job's.
    virtual bool GiveWay() { return false; }
};

}  // namespace kalix::backup
