// RunBackup: the calculator's tree into a PC folder with its manifest, every object fetched
// unless a quick run keeps those whose listing did not change.
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "backup/Backup.h"
#include "backup/BackupFolder.h"
#include "backup/JobRun.h"
#include "backup/Manifest.h"
#include "backup/ManifestCheck.h"
#include "backup/SendTree.h"
#include "backup/Verify.h"
#include "link/Line.h"
#include "link/Server.h"
#include "platform/ConfinedFolder.h"
#include "platform/Files.h"

namespace kalix::backup {

namespace fs = std::filesystem;

namespace {

std::string TopText(const TCalcPath& top) {
    return top.empty() ? std::string("the top folder") : ShownPath(top);
}

// The manifest a run starts from: the folder's own, without the objects whose files no longer
// match it, so that it never lists what is not there; marked incomplete until the run ends.
// Refused, before anything changes, when one of its entries has something else in its place.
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
    const platform::ConfinedFolder files(dest.string());
    CheckPlaces(files, *old, dest);
    std::erase_if(old->objects, [&](const TManifestObject& o) { return !FileMatches(files, o); });
    old->complete = false;
    return *old;
}

// Where the backup keeps the calculator's entries must hold nothing it did not make: a link, a
// FIFO or a device there (or a file where a folder goes) refuses the backup.
void CheckTargets(const platform::ConfinedFolder& files, const fs::path& dest,
                  const std::vector<TCalcEntry>& entries, const TPcFiles& pcFiles) {
    for (const TCalcEntry& e : entries)
        if (const auto it = pcFiles.files.find(e.path); it == pcFiles.files.end()) {
            continue;
        } else if (const auto why = WhyNotUsable(files, it->second, e.folder))
            RaiseError("Cannot back up " + EscapedPath(e.path) + " into " + dest.string() + ": " +
                       *why + ", which no backup makes; nothing was changed");
}

// A file or folder that cannot go stays, as one that holds something of the user's does.
template <class Remove>
void RemoveQuietly(Remove remove) {
    try {
        remove();
    } catch (const platform::FileError&) {
    }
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
        const TBackupSource backup = BackupIn(dest);
        // The backup says where it was taken from; a folder named as well must be that one.
        if (!options.top.empty() && options.top != backup.manifest.top)
            RaiseError(dest.string() + " holds a backup of " + TopText(backup.manifest.top) +
                       ", not of " + TopText(options.top));
        RefuseIncomplete(dest, backup.manifest, options.partial, "nothing was compared");
        // The folder the calculator is asked to go to is the manifest's word.
        CheckNames(backup.manifest.top);
        return VerifyBackup(server, *backup.files, backup.manifest, backup.manifest.top, progress);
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
    std::optional<platform::ConfinedFolder> files;
    try {
        files.emplace(dest.string());
    } catch (const platform::FileError& e) {
        RaiseError("Cannot open the folder " + dest.string() + ": " + e.what());
    }
    TPcFiles pcFiles = PcFilesOf(*entries, &manifest, files->RulesOf({}));
    CheckTargets(*files, dest, *entries, pcFiles);
    const std::vector<TManifestFolder> oldFolders = std::move(manifest.folders);
    manifest.folders.clear();
    std::vector<const TCalcEntry*> plan;
    std::vector<TJobObject> objects;
    std::set<TCalcPath> onCalculator;
    std::vector<TNotStored>& notStored = result.notStored;
    notStored = pcFiles.notStored;
    const auto fileOf = [&](const TCalcPath& path) -> const std::string* {
        const auto it = pcFiles.files.find(path);
        return it == pcFiles.files.end() ? nullptr : &it->second;
    };
    for (const TCalcEntry& e : *entries) {
        onCalculator.insert(e.path);
        const std::string* file = fileOf(e.path);
        if (e.folder) {
            if (!file) continue;  // nothing of it is kept
            try {
                files->MakeFolders(NamesOf(*file));
                manifest.folders.push_back({e.path, *file});
            } catch (const platform::FileError& error) {
                // What it holds is not kept either; the rest of the backup goes on.
                notStored.push_back({e.path, "the folder " + PcPath(dest, *file).string() +
                                                 " cannot be made: " + error.Reason()});
                for (auto it = pcFiles.files.begin(); it != pcFiles.files.end();)
                    it = it->first.size() > e.path.size() &&
                                 std::equal(e.path.begin(), e.path.end(), it->first.begin())
                             ? pcFiles.files.erase(it)
                             : std::next(it);
                pcFiles.files.erase(e.path);
            }
            continue;
        }
        ++result.objects;
        if (!file) {
            if (std::none_of(notStored.begin(), notStored.end(),
                             [&](const TNotStored& n) { return n.path == e.path; }))
                notStored.push_back({e.path, "its folder could not be made"});
            continue;
        }
        if (const auto why = WhyNotFetchable(e.path.back())) {
            notStored.push_back({e.path, *why});
            continue;
        }
        const TManifestObject* known = manifest.Find(e.path);
        if (options.quick && known && known->file == *file && known->listedSize == e.listedSize &&
            known->typeCode == e.typeCode) {
            ++result.kept;  // its file was checked when the manifest was read
            continue;
        }
        plan.push_back(&e);
        objects.push_back({Join(options.top, e.path), e.listedSize + kFetchExtraBytes});
    }
    manifest.notStored = notStored;
    WriteManifest(manifestPath, manifest);

    TJobRun run(server, progress, TJobDirection::Fetch, std::move(objects));
    run.Report();
    for (const TCalcEntry* e : plan) {
        TManifestObject object;
        object.path = e->path;
        object.file = *fileOf(e->path);
        object.typeCode = e->typeCode;
        object.listedSize = e->listedSize;
        const std::string pcFile = PcPath(dest, object.file).string();
        // Looked at again: the folder may have changed since the run began.
        if (const auto why = WhyNotUsable(*files, object.file, false))
            RaiseError("Cannot back up " + EscapedPath(e->path) + " into " + dest.string() + ": " +
                       *why + ", which no backup makes");
        // Made inside the folder held open since it was checked; the file is replaced only
        // once the new bytes are whole: a cancel or failure leaves the earlier backup's file,
        // which the manifest still lists.
        std::optional<platform::ReplacementFile> target;
        try {
            target.emplace(files->Replace(NamesOf(object.file)));
        } catch (const platform::FileError& error) {
            notStored.push_back(
                {e->path, "the file " + pcFile + " cannot be made: " + error.Reason()});
            run.Skip();
            continue;
        }
        const bool fetched = run.Transfer(
            "Copying " + ShownPath(Join(options.top, e->path)) + " from the calculator",
            [&](const auto& watch, const auto& started) {
                TTransferOutcome outcome = server.GetFile(
                    e->path.back(), pcFile, std::move(*target), e->listedSize, watch, started);
                // Changed since the walk: the manifest gives the size it was fetched at.
                if (outcome.listedAgain) object.listedSize = *outcome.listedAgain;
                return outcome;
            });
        if (!fetched) {
            result.cancelled = true;
            return result;
        }
        object.fetched = UtcTimeNow();
        const auto digest = DigestBelow(*files, object.file, kMaxObjectBytes);
        if (!digest) RaiseError("Cannot read back " + pcFile);
        object.byteCount = digest->byteCount;
        object.sha256 = digest->sha256;
        manifest.Set(std::move(object));
        manifest.notStored = notStored;
        WriteManifest(manifestPath, manifest);
        ++result.transferred;
        result.bytes += digest->byteCount;
    }

    // Complete: what the calculator no longer holds leaves the backup too, only regular files
    // and empty folders that the manifest lists, and the manifest says so last of all. A file
    // that the disk takes for one of the files kept now (a name that differs from it only in
    // case, on a disk that ignores case) is the new file and stays.
    const auto stillInUse = [&](const TCalcPath& path, const std::string& file) {
        const auto names = pcFiles.names.find(TCalcPath(path.begin(), path.end() - 1));
        return names != pcFiles.names.end() && names->second.Taken(Basename(file));
    };
    std::vector<TManifestObject> gone;
    for (const TManifestObject& o : manifest.objects)
        if (!onCalculator.count(o.path)) gone.push_back(o);
    for (const TManifestObject& o : gone) {
        manifest.Remove(o.path);
        if (!stillInUse(o.path, o.file)) RemoveQuietly([&] { files->RemoveFile(NamesOf(o.file)); });
    }
    // Deepest first; a folder that still holds something (of the user's) stays.
    for (auto f = oldFolders.rbegin(); f != oldFolders.rend(); ++f)
        if (!onCalculator.count(f->path) && !stillInUse(f->path, f->file))
            RemoveQuietly([&] { files->RemoveEmptyFolder(NamesOf(f->file)); });
    manifest.notStored = notStored;
    manifest.complete = true;
    WriteManifest(manifestPath, manifest);
    return result;
}

}  // namespace kalix::backup
