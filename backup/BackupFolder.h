#pragma once
// The PC side of a backup folder: where each object's file lies, and the checks that a folder
// is fit to take a backup or holds one.
#include <filesystem>
#include <string>

#include "backup/Backup.h"
#include "backup/CalcTree.h"
#include "backup/Manifest.h"

namespace kalix::backup {

// "GAMES/CHESS/Board" as PC file names (FileNameOf), "/" between them.
std::string RelativeFile(const TCalcPath& path);
// The PC path of a relative file name (UTF-8) below root.
std::filesystem::path PcPath(const std::filesystem::path& root, const std::string& relative);
// The object's file below root matches its manifest entry.
bool FileMatches(const std::filesystem::path& root, const TManifestObject& object);
void MakeFolder(const std::filesystem::path& path);

// Raises when `path` exists and is no folder: "notes.txt is a file, not a folder".
void RefuseNonFolder(const std::filesystem::path& path);
// The manifest of the backup in `folder`; raises for a missing folder, a file, and a folder
// without a manifest.
TManifest BackupIn(const std::filesystem::path& folder);

}  // namespace kalix::backup
