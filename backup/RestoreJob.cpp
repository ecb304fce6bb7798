// RunRestore: a backup folder back onto the calculator, refused before anything is sent when a
// file does not match its manifest or an object is in the way; or, as a verify, compared with
// the calculator.
#include <cerrno>
#include <filesystem>

#include "backup/Backup.h"
#include "backup/BackupFolder.h"
#include "backup/JobRun.h"
#include "backup/Manifest.h"
#include "backup/SendTree.h"
#include "backup/Verify.h"
#include "link/Line.h"
#include "platform/Files.h"
#include "support/Sha256.h"

namespace kalix::backup {

namespace fs = std::filesystem;

TJobResult RunRestore(TXModemServer& server, const TRestoreOptions& options,
                      IJobProgress* progress) {
    const fs::path source = options.source;
    const TBackupSource backup = BackupIn(source);
    const TManifest& manifest = backup.manifest;
    // The folder the backup was taken from is the manifest's word too: its names are checked
    // as the rest before the calculator is asked to go there.
    if (!options.target) CheckNames(manifest.top);
    const TCalcPath target = options.target.value_or(manifest.top);
    RefuseIncomplete(source, manifest, options.partial,
                     options.verify ? "nothing was compared" : "nothing was sent");
    if (options.verify) return VerifyBackup(server, *backup.files, manifest, target, progress);

    TSendPlan plan;
    for (const TManifestFolder& f : manifest.folders) plan.folders.push_back(f.path);
    const int files = static_cast<int>(manifest.objects.size());
    for (int i = 0; i < files; ++i) {
        const TManifestObject& o = manifest.objects[static_cast<std::size_t>(i)];
        if (progress && progress->CancelRequested()) return {.cancelled = true};
        TCalcPath shown = target;
        shown.insert(shown.end(), o.path.begin(), o.path.end());
        ReportStep(progress, TJobPhase::Checking, i + 1, files, shown);
        const fs::path file = PcPath(source, o.file);
        // Read no further than the manifest's length: one byte more already fails the match.
        const auto digest = DigestBelow(*backup.files, o.file, o.byteCount);
        if (!digest)
            RaiseError("Cannot read " + file.string() + " of the backup; nothing was sent");
        if (digest->byteCount != o.byteCount || digest->sha256 != o.sha256)
            RaiseError(file.string() +
                       " does not match the backup's manifest (changed or damaged); nothing was "
                       "sent");
        // What goes is read again through the folder it was checked in, and checked again:
        // a file swapped since (for a link to another one) is never what is sent.
        plan.objects.push_back(
            {o.path, file.string(), o.byteCount, [&files = *backup.files, &o] {
                 platform::FileSnapshot read = files.Snapshot(NamesOf(o.file));
                 if (read.Ok() && (static_cast<std::int64_t>(read.Bytes().size()) != o.byteCount ||
                                   Sha256Hex(read.Bytes()) != o.sha256))
                     return platform::FileSnapshot::Failed(std::make_exception_ptr(
                         platform::FileError(platform::FileError::Step::Read, EAGAIN,
                                             "it no longer matches the backup's manifest")));
                 return read;
             }});
    }
    return SendTree(server, target, plan, {options.existing, options.askExisting}, progress);
}

}  // namespace kalix::backup
