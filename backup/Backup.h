#pragma once
// Whole-calculator backup and restore, and recursive folder copies, on the link's operations.
//
// How the programs use it:
//  - tethra: `backup [DIR] DEST [--full]` calls RunBackup, `restore SRC [-d DIR] [--replace]`
//    calls RunRestore, with a TTerminalProgressView as the server's transfer view (its bar off)
//    and an IJobProgress that draws one line for the whole job on standard error. Ctrl+C in the
//    transfer view cancels the object under way and with it the job.
//  - tethrakit: File > Back Up… and Restore… run the same calls with a dialog that implements
//    both the server's ITransferView (its Cancel button ends ShowTransfer with mrCancel) and
//    IJobProgress (the whole job's bar, objects i of N, time left); folders in copy, drag and
//    paste go through CopyFolderFromCalculator and CopyFolderToCalculator.
// Every call runs on the caller's thread, as the link's operations do. A failure raises the
// link's exception (kalix::Exception) with a text for the user; a cancel returns with
// `cancelled` set. Either way a backup's folder holds exactly the objects that arrived whole
// and its manifest lists exactly those, so the next run completes it.
#include <cstdint>
#include <optional>
#include <string>

#include "backup/CalcTree.h"
#include "backup/JobProgress.h"

namespace kalix {
class TXModemServer;
}

namespace kalix::backup {

// The manifest's file name inside a backup folder.
inline constexpr char kManifestName[] = "manifest.json";

struct TJobResult {
    int objects = 0;         // objects the job covered
    int transferred = 0;     // of them, fetched or sent
    int unchanged = 0;       // of them, left alone by an incremental backup
    std::int64_t bytes = 0;  // bytes that went over the line
    bool cancelled = false;
};

struct TBackupOptions {
    TCalcPath top{};            // the calculator folder to back up; empty: the top
    std::string destination{};  // PC folder; made when missing, reused by the next run
    // Fetch every object; otherwise one whose listed size and type code match the manifest
    // and whose file still matches its SHA-256 is not fetched again.
    bool full = false;
};

// Fetches every object below options.top into a PC folder per calculator folder and keeps the
// manifest beside them, rewritten after each object. A complete run drops objects that are no
// longer on the calculator from the folder and the manifest.
TJobResult RunBackup(TXModemServer& server, const TBackupOptions& options,
                     IJobProgress* progress = nullptr);

struct TRestoreOptions {
    std::string source{};  // a backup folder, with its manifest
    // Where the backup's top goes on the calculator; none: the folder it was taken from.
    std::optional<TCalcPath> target = std::nullopt;
    bool replace = false;  // store over objects of the same name
};

// Checks every file against the manifest and the calculator for objects that already exist
// (refused unless replace) before anything is sent; then makes the missing folders and puts
// every object.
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
