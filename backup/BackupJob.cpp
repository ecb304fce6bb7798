// RunBackup: the calculator's tree into a PC folder with its manifest, fetching only what
// changed unless told otherwise.
#include <filesystem>
#include <optional>
#include <set>

#include "backup/Backup.h"
#include "backup/FileNames.h"
#include "backup/JobRun.h"
#include "backup/Manifest.h"
#include "link/Line.h"
#include "link/Server.h"

namespace kalix::backup {

namespace fs = std::filesystem;

namespace {

// The calculator sends a few bytes more than its listing gives (as GetFile counts them).
constexpr std::int64_t kFetchExtraBytes = 9;

std::string RelativeFile(const TCalcPath& path) {
    std::string file;
    for (const std::string& name : path) file += (file.empty() ? "" : "/") + FileNameOf(name);
    return file;
}

fs::path PcPath(const fs::path& root, const std::string& relative) {
    return root / fs::path(std::u8string(relative.begin(), relative.end()));
}

bool FileMatches(const fs::path& root, const TManifestObject& object) {
    const auto digest = DigestOfFile(PcPath(root, object.file).string());
    return digest && digest->byteCount == object.byteCount && digest->sha256 == object.sha256;
}

void MakeFolder(const fs::path& path) {
    std::error_code error;
    fs::create_directories(path, error);
    if (error || !fs::is_directory(path))
        RaiseError("Cannot make the folder " + path.string() + ": " + error.message());
}

// The manifest a run starts from: the folder's own, without the objects whose files no longer
// match it, so that it never lists what is not there.
TManifest StartingManifest(const fs::path& dest, const TCalcPath& top) {
    const fs::path manifestPath = dest / kManifestName;
    std::optional<TManifest> old = ReadManifest(manifestPath.string());
    if (!old) {
        std::error_code error;
        if (fs::exists(dest) && !fs::is_empty(dest, error))
            RaiseError(dest.string() + " is not empty and holds no backup; choose an empty folder");
        TManifest fresh;
        fresh.top = top;
        return fresh;
    }
    if (old->top != top)
        RaiseError(dest.string() + " holds a backup of " +
                   (old->top.empty() ? std::string("the top folder") : ShownPath(old->top)) +
                   ", not of " + (top.empty() ? std::string("the top folder") : ShownPath(top)));
    std::erase_if(old->objects, [&](const TManifestObject& o) { return !FileMatches(dest, o); });
    return *old;
}

}  // namespace

TJobResult RunBackup(TXModemServer& server, const TBackupOptions& options, IJobProgress* progress) {
    const fs::path dest = options.destination;
    const std::string manifestPath = (dest / kManifestName).string();
    TManifest manifest = StartingManifest(dest, options.top);
    const std::vector<TCalcEntry> entries = WalkTree(server, options.top);

    MakeFolder(dest);
    const std::vector<TManifestFolder> oldFolders = std::move(manifest.folders);
    manifest.folders.clear();
    std::vector<const TCalcEntry*> plan;
    std::set<TCalcPath> onCalculator;
    std::int64_t total = 0;
    TJobResult result;
    for (const TCalcEntry& e : entries) {
        onCalculator.insert(e.path);
        if (e.folder) {
            manifest.folders.push_back({e.path, RelativeFile(e.path)});
            MakeFolder(PcPath(dest, RelativeFile(e.path)));
            continue;
        }
        ++result.objects;
        const TManifestObject* known = manifest.Find(e.path);
        if (!options.full && known && known->listedSize == e.listedSize &&
            known->typeCode == e.typeCode) {
            ++result.unchanged;  // its file was checked when the manifest was read
            continue;
        }
        plan.push_back(&e);
        total += e.listedSize + kFetchExtraBytes;
    }
    WriteManifest(manifestPath, manifest);

    TJobRun run(server, progress, static_cast<int>(plan.size()), total);
    run.Report();
    std::optional<TCalcPath> current;
    for (const TCalcEntry* e : plan) {
        TCalcPath folder = options.top;
        folder.insert(folder.end(), e->path.begin(), e->path.end() - 1);
        if (current != folder) {
            server.ChangeDir(LinkPath(folder));
            current = folder;
        }
        TManifestObject object;
        object.path = e->path;
        object.file = RelativeFile(e->path);
        object.typeCode = e->typeCode;
        object.listedSize = e->listedSize;
        const std::string pcFile = PcPath(dest, object.file).string();
        TCalcPath shown = options.top;
        shown.insert(shown.end(), e->path.begin(), e->path.end());
        const bool fetched =
            run.Transfer(e->path, e->listedSize + kFetchExtraBytes,
                         "Copying " + ShownPath(shown) + " from the calculator",
                         [&] { return server.GetFile(e->path.back(), pcFile, e->listedSize); });
        if (!fetched) {
            result.cancelled = true;
            return result;
        }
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
