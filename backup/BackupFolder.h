#pragma once
// The PC side of a backup folder: where each object's file lies, and the checks that a folder
// is fit to take a backup or holds one. Files below the folder are reached name by name,
// never through a link (platform::ConfinedFolder): what a manifest names stays inside it.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backup/Backup.h"
#include "backup/CalcTree.h"
#include "backup/FileNames.h"
#include "backup/Manifest.h"
#include "platform/ConfinedFolder.h"

namespace kalix::backup {

// The PC file of every entry that the PC can keep, each apart from the others of its folder as
// the destination's disk tells names apart; an entry keeps an earlier run's file while that
// still stands for it (`old`: the manifest of a backup, whose top keeps its name for itself).
// The PC names given in each folder stay for a clean-up at the end.
struct TPcFiles {
    std::map<TCalcPath, std::string> files;  // relative, "/" between names
    std::map<TCalcPath, TPcNames> names;     // by folder
    std::vector<TNotStored> notStored;
};

TPcFiles PcFilesOf(const std::vector<TCalcEntry>& entries, const TManifest* old,
                   const platform::NameRules& rules);

// Why the calculator cannot be asked for the object of this name at all, in words (a control
// character, a quote); nothing when it can.
std::optional<std::string> WhyNotFetchable(const std::string& name);

// "GAMES/CHESS/Board" as PC file names (FileNameOf), "/" between them.
std::string RelativeFile(const TCalcPath& path);
// The PC path of a relative file name (UTF-8) below root.
std::filesystem::path PcPath(const std::filesystem::path& root, const std::string& relative);
// A relative file name's folder ("" for one at the top), its last name, and the two joined.
std::string Dirname(const std::string& file);
std::string Basename(const std::string& file);
std::string JoinFile(const std::string& folder, const std::string& name);
// The names of a relative file name, for the confined folder.
std::vector<std::string> NamesOf(const std::string& relative);

// The digest of the file `relative` below the folder, read to at most `limit` bytes (a longer
// file counts limit + 1); nothing when it is missing or no regular file.
std::optional<TFileDigest> DigestBelow(const platform::ConfinedFolder& folder,
                                       const std::string& relative, std::int64_t limit);
// The object's file below the folder matches its manifest entry.
bool FileMatches(const platform::ConfinedFolder& folder, const TManifestObject& object);
void MakeFolder(const std::filesystem::path& path);

// Why `relative` below the folder cannot be a backup's folder (`isFolder`) or object file:
// "D is a symbolic link", "D/Str is a FIFO", "D/Str is a folder"; nothing when what lies there
// is the right kind, or nothing yet.
std::optional<std::string> WhyNotUsable(const platform::ConfinedFolder& folder,
                                        const std::string& relative, bool isFolder);

// Raises when `path` exists and is no folder: "notes.txt is a file, not a folder".
void RefuseNonFolder(const std::filesystem::path& path);

// A backup folder, open: its manifest, read and checked, and the folder its files are read
// from.
struct TBackupSource {
    std::unique_ptr<platform::ConfinedFolder> files;
    TManifest manifest;
};
// Raises for a missing folder, a file, a folder without a manifest, and a manifest of which an
// entry is refused: its file is something other than the manifest says (a link on the way or
// at its end, a FIFO, a device, a folder). Nothing but the manifest is read.
TBackupSource BackupIn(const std::filesystem::path& folder);
// The manifest's entries against what lies in the folder, as BackupIn checks them.
void CheckPlaces(const platform::ConfinedFolder& files, const TManifest& manifest,
                 const std::filesystem::path& folder);

// Raises (TIncompleteBackup) for a backup that was cut short, unless `partial`; `outcome`
// ends the text ("nothing was sent").
void RefuseIncomplete(const std::filesystem::path& folder, const TManifest& manifest, bool partial,
                      const std::string& outcome);

}  // namespace kalix::backup
