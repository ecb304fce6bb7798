// RunRestore: a backup folder back onto the calculator, refused before anything is sent when a
// file does not match its manifest or an object is in the way.
#include <filesystem>

#include "backup/Backup.h"
#include "backup/Manifest.h"
#include "backup/SendTree.h"
#include "link/Line.h"

namespace kalix::backup {

namespace fs = std::filesystem;

TJobResult RunRestore(TXModemServer& server, const TRestoreOptions& options,
                      IJobProgress* progress) {
    const fs::path source = options.source;
    const std::optional<TManifest> manifest = ReadManifest((source / kManifestName).string());
    if (!manifest)
        RaiseError(source.string() + " holds no backup: there is no " + kManifestName + " in it");

    TSendPlan plan;
    for (const TManifestFolder& f : manifest->folders) plan.folders.push_back(f.path);
    for (const TManifestObject& o : manifest->objects) {
        const fs::path file = source / fs::path(std::u8string(o.file.begin(), o.file.end()));
        const auto digest = DigestOfFile(file.string());
        if (!digest)
            RaiseError("Cannot read " + file.string() + " of the backup; nothing was sent");
        if (digest->byteCount != o.byteCount || digest->sha256 != o.sha256)
            RaiseError(file.string() +
                       " does not match the backup's manifest (changed or damaged); nothing was "
                       "sent");
        plan.objects.push_back({o.path, file.string(), o.byteCount});
    }
    return SendTree(server, options.target.value_or(manifest->top), plan, options.replace,
                    progress);
}

}  // namespace kalix::backup
