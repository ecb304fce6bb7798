/*
 * Works out which PC file stands for which calculator entry, and checks that a PC folder can take
 * or supply a backup. PcFilesOf turns a listing and an earlier manifest into relative file names.
 * NamesOf splits such a name into the steps that the confined folder takes, which DigestBelow uses
 * to hash a file and WhyNotUsable to see what lies in its place. BackupIn chains the checks: the
 * folder first, then its manifest, then the places the manifest names. RefuseIncomplete is a
 * separate step that callers take after BackupIn.
 */
#include "backup/BackupFolder.h"

#include <algorithm>
#include <system_error>

#include "backup/FileNames.h"
#include "backup/IncompleteBackup.h"
#include "backup/ManifestCheck.h"
#include "link/Commands.h"
#include "link/Line.h"
#include "platform/Files.h"
#include "support/Sha256.h"

namespace kalix::backup {

namespace fs = std::filesystem;

namespace {

using platform::EntryKind;

// `count` must not exceed names.size(); nothing here checks it.
std::string FirstNames(const std::vector<std::string>& names, std::size_t count) {
    std::string joined;
    for (std::size_t i = 0; i < count; ++i) joined += (i ? "/" : "") + names[i];
    return joined;
}

}  // namespace

std::string RelativeFile(const TCalcPath& path) {
    std::string file;
    for (const std::string& name : path) file += (file.empty() ? "" : "/") + FileNameOf(name);
    return file;
}

// Going through u8string makes the path read the bytes as UTF-8 on every platform, not in the
// system's narrow encoding.
fs::path PcPath(const fs::path& root, const std::string& relative) {
    return root / fs::path(std::u8string(relative.begin(), relative.end()));
}

std::string Dirname(const std::string& file) {
    const std::size_t cut = file.rfind('/');
    return cut == std::string::npos ? std::string() : file.substr(0, cut);
}

std::string Basename(const std::string& file) {
    // Without a "/" rfind gives npos, and npos + 1 wraps to 0, so the whole name comes back.
    return file.substr(file.rfind('/') + 1);
}

std::string JoinFile(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// Names each level in two passes: entries that can keep their earlier file claim it first, then
// the rest get names apart from those. In one pass a new entry could take a name that an older
// entry's file already has.
TPcFiles PcFilesOf(const std::vector<TCalcEntry>& entries, const TManifest* old,
                   const platform::NameRules& rules) {
    TPcFiles out;
    // The top is its own parent entry with an empty file name; without it no entry of depth 1
    // would find its parent below.
    out.files[{}] = "";
    std::map<TCalcPath, std::string> earlier;
    if (old) {
        for (const TManifestFolder& f : old->folders) earlier[f.path] = f.file;
        for (const TManifestObject& o : old->objects) earlier[o.path] = o.file;
    }
    const auto namesIn = [&](const TCalcPath& folder) -> TPcNames& {
        std::vector<std::string> reserved;
        if (folder.empty() && old) reserved.push_back(kManifestName);
        // try_emplace builds a folder's name set on first use and returns the same one afterwards,
        // so both passes see the names given so far. The reference stays good as the map grows.
        return out.names.try_emplace(folder, rules, std::move(reserved)).first->second;
    };
    std::size_t deepest = 0;
    for (const TCalcEntry& e : entries) deepest = std::max(deepest, e.path.size());
    // Level by level, so that a folder's file is known before what it holds is named.
    for (std::size_t depth = 1; depth <= deepest; ++depth) {
        std::vector<const TCalcEntry*> level;
        for (const TCalcEntry& e : entries) {
            if (e.path.size() != depth) continue;
            const TCalcPath parent(e.path.begin(), e.path.end() - 1);
            // A folder whose parent has no file is dropped without a note; the objects in it are
            // reported when their own level comes.
            if (out.files.count(parent)) {
                level.push_back(&e);
            } else if (!e.folder) {
                out.notStored.push_back(
                    {e.path, "its folder " + EscapedPath(parent) + " could not be kept"});
            }
        }
        for (const TCalcEntry* e : level) {
            const TCalcPath parent(e->path.begin(), e->path.end() - 1);
            const auto was = earlier.find(e->path);
            // The earlier file counts only while its folder still has the same PC name: if the
            // parent moved from "A" to "B", "A/x" no longer lies inside it. Keep is asked last, so
            // an entry that fails the folder test claims no name.
            if (was != earlier.end() && Dirname(was->second) == out.files[parent] &&
                namesIn(parent).Keep(e->path.back(), Basename(was->second)))
                out.files[e->path] = was->second;
        }
        for (const TCalcEntry* e : level) {
            if (out.files.count(e->path)) continue;
            const TCalcPath parent(e->path.begin(), e->path.end() - 1);
            // A folder that gets no name stays out of `files`, which is what makes the next level
            // report its objects as not stored.
            if (const auto name = namesIn(parent).Give(e->path.back()))
                out.files[e->path] = JoinFile(out.files[parent], *name);
            else if (!e->folder)
                out.notStored.push_back(
                    {e->path, "no file name there is apart from the others in its folder"});
        }
    }
    return out;
}

// Why the calculator cannot be asked for the object at all, in words; nothing when it can.
std::optional<std::string> WhyNotFetchable(const std::string& name) {
    // The exception becomes a text so that one object with such a name is noted and the job can go
    // on with the others.
    try {
        CheckNameForCommandText(name);
    } catch (const Exception& e) {
        return e.Plain();
    }
    return std::nullopt;
}

std::vector<std::string> NamesOf(const std::string& relative) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = relative.find('/', start);
        // For "D/Str" the first turn takes "D" and moves start to 2; the second finds no "/", and
        // substr cuts the huge count down to the rest, "Str". An empty string gives one empty
        // name, not an empty list.
        names.push_back(relative.substr(start, end - start));
        if (end == std::string::npos) return names;
        start = end + 1;
    }
}

std::optional<TFileDigest> DigestBelow(const platform::ConfinedFolder& folder,
                                       const std::string& relative, std::int64_t limit) {
    TSha256 sha;
    platform::ConfinedFolder::ReadResult read;
    try {
        read = folder.Read(NamesOf(relative), limit,
                           [&](std::string_view piece) { sha.Update(piece); });
    } catch (const platform::FileError&) {
        // A read that fails midway ends here too, so callers cannot tell it from a missing file.
        return std::nullopt;
    }
    // When more is left, the hash covers just the bytes read, so the size has to be compared along
    // with it.
    return TFileDigest{read.bytes + (read.more ? 1 : 0), ToHex(sha.Finish())};
}

bool FileMatches(const platform::ConfinedFolder& folder, const TManifestObject& object) {
    // The listed size is the read limit, so a file that grew is caught without reading it all:
    // with 100 bytes listed and 250 on disk the digest counts 101, which differs from 100.
    const auto digest = DigestBelow(folder, object.file, object.byteCount);
    return digest && digest->byteCount == object.byteCount && digest->sha256 == object.sha256;
}

void MakeFolder(const fs::path& path) {
    std::error_code error;
    fs::create_directories(path, error);
    if (error || !fs::is_directory(path))
        RaiseError("Cannot make the folder " + path.string() + ": " + error.message());
}

std::optional<std::string> WhyNotUsable(const platform::ConfinedFolder& folder,
                                        const std::string& relative, bool isFolder) {
    const std::vector<std::string> names = NamesOf(relative);
    platform::WalkEnd end;
    try {
        end = folder.Walk(names);
    } catch (const platform::FileError& e) {
        return FirstNames(names, names.size()) + " cannot be looked at (" + e.what() + ")";
    }
    // `depth` is the index of the name where the walk ended. For "D/Str", depth 0 is "D", which
    // must be a folder whatever is asked for; depth 1 is "Str", where isFolder decides.
    const bool last = end.depth + 1 == names.size();
    const EntryKind wanted = isFolder || !last ? EntryKind::Folder : EntryKind::File;
    // Missing is fine at any depth, as a backup can still make what is not there.
    if (end.kind == EntryKind::Missing || end.kind == wanted) return std::nullopt;
    return FirstNames(names, end.depth + 1) + " is " + KindWords(end.kind);
}

void RefuseNonFolder(const fs::path& path) {
    std::error_code error;
    // status follows links, so a link to a folder passes here, as does a path that does not exist.
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status) || fs::is_directory(status)) return;
    RaiseError(path.string() +
               (fs::is_regular_file(status) ? " is a file, not a folder" : " is not a folder") +
               "; choose a folder");
}

// Looks at the kind of each place, not at contents: a listed file that is missing or altered
// passes, and FileMatches is what finds it. Folders are checked before objects, so a bad folder is
// named as such.
void CheckPlaces(const platform::ConfinedFolder& files, const TManifest& manifest,
                 const fs::path& folder) {
    const std::string manifestPath = (folder / kManifestName).string();
    for (const TManifestFolder& f : manifest.folders)
        if (const auto why = WhyNotUsable(files, f.file, true))
            RefuseEntry(manifestPath, "the folder", f.path,
                        "has the folder " + EscapedFile(f.file) + ", but " + *why);
    for (const TManifestObject& o : manifest.objects)
        if (const auto why = WhyNotUsable(files, o.file, false))
            RefuseEntry(manifestPath, "the object", o.path,
                        "has the file " + EscapedFile(o.file) + ", but " + *why);
}

TBackupSource BackupIn(const fs::path& folder) {
    std::error_code error;
    if (!fs::exists(folder, error)) RaiseError("There is no folder " + folder.string());
    RefuseNonFolder(folder);
    std::optional<TManifest> manifest = ReadManifest((folder / kManifestName).string());
    if (!manifest)
        RaiseError(folder.string() + " holds no backup: there is no " + kManifestName + " in it");
    TBackupSource source;
    try {
        // The opened folder is handed to the caller with the manifest, so later reads go through
        // the same one that was checked.
        source.files = std::make_unique<platform::ConfinedFolder>(folder.string());
    } catch (const platform::FileError& e) {
        RaiseError("Cannot open the folder " + folder.string() + ": " + e.what());
    }
    CheckPlaces(*source.files, *manifest, folder);
    // Moved out only now, since the check above still reads it.
    source.manifest = std::move(*manifest);
    return source;
}

void RefuseIncomplete(const fs::path& folder, const TManifest& manifest, bool partial,
                      const std::string& outcome) {
    if (manifest.complete || partial) return;
    const std::size_t n = manifest.objects.size();
    // A type of its own lets a caller tell this refusal from other failures. The count is of the
    // manifest's entries, not of files found on disk.
    throw TIncompleteBackup("The folder " + folder.string() +
                            " holds a backup that was cut short before it was complete (it "
                            "holds " +
                            std::to_string(n) + (n == 1 ? " object" : " objects") +
                            " of the calculator's); " + outcome);
}

}  // namespace kalix::backup
