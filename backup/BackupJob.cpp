// RunBackup: the calculator's tree into a PC folder with its manifest, every object fetched
// unless a quick run keeps those whose listing did not change.
#include <filesystem>
#include <optional>
#include <set>

#include "backup/Backup.h"
#include "backup/BackupFolder.h"
#include "backup/JobRun.h"
#include "backup/Manifest.h"
#include "backup/Verify.h"
#include "link/Line.h"
#include "link/Server.h"

namespace kalix::backup {

namespace fs = std::filesystem;

namespace {

std::string TopText(const TCalcPath& top) {
    return top.empty() ? std::string("the top folder") : ShownPath(top);
}

// The manifest a run starts from: the folder's own, without the objects whose files no longer
// match it, so that it never lists what is not there.
TManifest StartingManifest(const fs::path& dest, const TCalcPath& top) {
    RefuseNonFolder(dest);
    std::optional<TManifest> old = ReadManifest((dest / kManifestName).string());
    if (!old) {
        std::error_code error;
        if (fs::exists(dest) && !fs::is_empty(dest, error))
            RaiseError(dest.string() + " is not empty and holds no backup; choose an empty folder");
        TManifest fresh;
        fresh.top = top;
        return fresh;
    }
    if (old->top != top)
        RaiseError(dest.string() + " holds a backup of " + TopText(old->top) + ", not of " +
                   TopText(top));
    std::erase_if(old->objects, [&](const TManifestObject& o) { return !FileMatches(dest, o); });
    return *old;
}

TCalcPath Join(const TCalcPath& a, const TCalcPath& b) {
    TCalcPath joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    return joined;
}

}  // namespace

TJobResult RunBackup(TXModemServer& server, const TBackupOptions& options, IJobProgress* progress) {
    const fs::path dest = options.destination;
    if (options.verify) {
        if (options.quick) RaiseError("A verify fetches every object; it cannot be quick");
        const TManifest manifest = BackupIn(dest);
        // The backup says where it was taken from; a folder named as well must be that one.
        if (!options.top.empty() && options.top != manifest.top)
            RaiseError(dest.string() + " holds a backup of " + TopText(manifest.top) + ", not of " +
                       TopText(options.top));
        return VerifyBackup(server, dest, manifest, manifest.top, progress);
    }

    const std::string manifestPath = (dest / kManifestName).string();
    TManifest manifest = StartingManifest(dest, options.top);
    TJobResult result;
    const std::optional<std::vector<TCalcEntry>> entries = WalkTree(server, options.top, progress);
    if (!entries) {
        result.cancelled = true;  // nothing written yet
        return result;
    }

    MakeFolder(dest);
    const std::vector<TManifestFolder> oldFolders = std::move(manifest.folders);
    manifest.folders.clear();
    std::vector<const TCalcEntry*> plan;
    std::vector<TJobObject> objects;
    std::set<TCalcPath> onCalculator;
    for (const TCalcEntry& e : *entries) {
        onCalculator.insert(e.path);
        if (e.folder) {
            manifest.folders.push_back({e.path, RelativeFile(e.path)});
            MakeFolder(PcPath(dest, RelativeFile(e.path)));
            continue;
        }
        ++result.objects;
        const TManifestObject* known = manifest.Find(e.path);
        if (options.quick && known && known->listedSize == e.listedSize &&
            known->typeCode == e.typeCode) {
            ++result.kept;  // its file was checked when the manifest was read
            continue;
        }
        plan.push_back(&e);
        objects.push_back({Join(options.top, e.path), e.listedSize + kFetchExtraBytes});
    }
    WriteManifest(manifestPath, manifest);

    TJobRun run(server, progress, TJobDirection::Fetch, std::move(objects));
    run.Report();
    for (const TCalcEntry* e : plan) {
        TManifestObject object;
        object.path = e->path;
        object.file = RelativeFile(e->path);
        object.typeCode = e->typeCode;
        object.listedSize = e->listedSize;
        const std::string pcFile = PcPath(dest, object.file).string();
        // The file is replaced only once the new bytes are whole: a cancel or failure leaves
        // the earlier backup's file, which the manifest still lists.
        const bool fetched = run.Transfer(
            "Copying " + ShownPath(Join(options.top, e->path)) + " from the calculator",
            [&](const auto& watch, const auto& started) {
                return server.GetFile(e->path.back(), pcFile, e->listedSize, watch, started);
            });
        if (!fetched) {
            result.cancelled = true;
            return result;
        }
        object.fetched = UtcTimeNow();
        const auto digest = DigestOfFile(pcFile);
        if (!digest) RaiseError("Cannot read back " + pcFile);
        object.byteCount = digest->byteCount;
        object.sha256 = digest->sha256;
        manifest.Set(std::move(object));
        WriteManifest(manifestPath, manifest);
        ++result.transferred;
        result.bytes += digest->byteCount;
    }

    // Complete: what the calculator no longer holds leaves the backup too.
    std::vector<TManifestObject> gone;
    for (const TManifestObject& o : manifest.objects)
        if (!onCalculator.count(o.path)) gone.push_back(o);
    for (const TManifestObject& o : gone) manifest.Remove(o.path);
    WriteManifest(manifestPath, manifest);
    std::error_code ignored;
    for (const TManifestObject& o : gone) fs::remove(PcPath(dest, o.file), ignored);
    // Deepest first; a folder that still holds something (of the user's) stays.
    for (auto f = oldFolders.rbegin(); f != oldFolders.rend(); ++f)
        if (!onCalculator.count(f->path)) fs::remove(PcPath(dest, f->file), ignored);
    return result;
}

}  // namespace kalix::backup
