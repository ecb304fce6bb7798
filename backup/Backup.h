#pragma once
// Whole-calculator backup and restore, and recursive folder copies, on the link's operations.
//
// How the programs use it:
//  - both programs run them as session operations (session/Session.h), on the session's worker:
//    `tethra backup [DIR] DEST [--quick|--verify]` and `restore SRC [-d DIR]
//    [--replace|--skip-existing|--verify]` draw one line for the whole job on standard error
//    (JobText.h); tethrakit's File > Back Up… and Restore… show a dialog with the same lines, the
//    whole job's bar and the object's; folders in copy, drag and paste go through
//    CopyFolderFromCalculator and CopyFolderToCalculator. The operation's cancel (Ctrl+C, the
//    dialog's Cancel) ends the object under way and with it the job.
// Every call runs on the caller's thread, as the link's operations do. A failure raises the
// link's exception (kalix::Exception) with a text for the user; a cancel returns with
// `cancelled` set. Either way a backup's folder holds exactly the objects that arrived whole
// and its manifest lists exactly those, so the next run completes it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backup/CalcTree.h"
#include "backup/JobProgress.h"

namespace kalix {
class TXModemServer;
}

namespace kalix::backup {

// The manifest's file name inside a backup folder.
inline constexpr char kManifestName[] = "manifest.json";

// One way the calculator and a backup differ, as a verify finds it.
struct TDifference {
    enum class Kind {
        Changed,              // both hold it, with other bytes, type code or listed size
        MissingOnCalculator,  // the backup holds it, the calculator not
        NewOnCalculator,      // the calculator holds it, the backup not
        Damaged,              // the backup's file no longer matches its manifest
    };
    Kind kind = Kind::Changed;
    std::string path{};  // the calculator path, UTF-8, "/" between names; a folder ends in "/"
    std::string detail{};
};

// "changed", "missing on the calculator", ...
std::string KindText(TDifference::Kind kind);

// An object of the calculator that a backup could not keep on the PC, and why in words.
struct TNotStored {
    TCalcPath path;
    std::string reason;
};

struct TJobResult {
    int objects = 0;         // objects the job covered
    int transferred = 0;     // of them, fetched or sent (a verify: fetched to compare)
    int kept = 0;            // of them, kept from the earlier backup without fetching (quick)
    int skipped = 0;         // of them, not sent because they exist (skip existing)
    std::int64_t bytes = 0;  // bytes that went over the line
    bool cancelled = false;
    std::vector<TDifference> differences{};  // a verify's findings, in path order
    // A backup's objects that the PC could not keep (their names, a disk's limits): the others
    // are kept, the manifest lists these, and the job counts as failed.
    std::vector<TNotStored> notStored{};
};

struct TBackupOptions {
    TCalcPath top{};            // the calculator folder to back up; empty: the top
    std::string destination{};  // PC folder; made when missing, reused by the next run
    // Keep an object without fetching it when its listed size and type code match the
    // manifest and its file still matches its SHA-256. The listing says nothing else of an
    // object, so one changed at the same size keeps its old bytes: the result counts these
    // as kept. Without quick every object is fetched.
    bool quick = false;
    // Write nothing: fetch every object into a private temporary file and compare it with the
    // backup in destination, which must hold one; the result lists the differences.
    bool verify = false;
    // A verify takes a backup that was cut short too (it is refused otherwise); what it lacks
    // shows as new on the calculator.
    bool partial = false;
};

// Fetches every object below options.top into a PC folder per calculator folder and keeps the
// manifest beside them, rewritten after each object. A complete run drops objects that are no
// longer on the calculator from the folder and the manifest, then marks the manifest complete.
// Refuses a destination that is a file, or a folder that holds something other than a backup
// of options.top; it replaces and deletes only regular files that are its own, inside the
// destination (nothing through a link).
TJobResult RunBackup(TXModemServer& server, const TBackupOptions& options,
                     IJobProgress* progress = nullptr);

// What happens to objects of the backup that the calculator holds already.
enum class TExisting {
    Refuse,   // nothing is sent
    Replace,  // stored over
    Skip,     // left as they are; the rest is sent
};

// Given the calculator paths (UTF-8) of the objects that exist and the number of objects in
// all, before anything is sent; nothing cancels the job.
using TAskExisting =
    std::function<std::optional<TExisting>(const std::vector<std::string>& existing, int objects)>;

struct TRestoreOptions {
    std::string source{};  // a backup folder, with its manifest
    // Where the backup's top goes on the calculator; none: the folder it was taken from.
    std::optional<TCalcPath> target = std::nullopt;
    TExisting existing = TExisting::Refuse;
    // When set and objects exist, it decides instead of `existing`.
    TAskExisting askExisting = nullptr;
    // Send nothing: compare the calculator's objects below the target with the backup, as
    // TBackupOptions::verify does.
    bool verify = false;
    // Take a backup that was cut short (it is refused otherwise): send the objects it holds.
    bool partial = false;
};

// Checks the manifest, every file against it and the calculator for objects that already exist
// (as options.existing or askExisting decide) before anything is sent; then makes the missing
// folders and puts every object. A backup that was cut short is refused unless partial.
TJobResult RunRestore(TXModemServer& server, const TRestoreOptions& options,
                      IJobProgress* progress = nullptr);

// Copies the calculator folder `folder` with all it holds into pcParent/NAME, NAME being the
// folder's PC file name (FileNameOf). Objects that exist there are fetched over; no manifest.
TJobResult CopyFolderFromCalculator(TXModemServer& server, const TCalcPath& folder,
                                    const std::string& pcParent, IJobProgress* progress = nullptr);

// Copies the PC folder pcFolder with all it holds into the calculator folder calcParent, under
// the calculator name its file name stands for (CalcNameOf). Every name is checked before
// anything is sent; objects that exist are refused unless replace, folders that exist are used.
TJobResult CopyFolderToCalculator(TXModemServer& server, const std::string& pcFolder,
                                  const TCalcPath& calcParent, bool replace,
                                  IJobProgress* progress = nullptr);

}  // namespace kalix::backup
