#include "backup/BackupFolder.h"

#include <system_error>

#include "backup/FileNames.h"
#include "link/Line.h"

namespace kalix::backup {

namespace fs = std::filesystem;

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

void RefuseNonFolder(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status) || fs::is_directory(status)) return;
    RaiseError(path.string() +
               (fs::is_regular_file(status) ? " is a file, not a folder" : " is not a folder") +
               "; choose a folder");
}

TManifest BackupIn(const fs::path& folder) {
    std::error_code error;
    if (!fs::exists(folder, error)) RaiseError("There is no folder " + folder.string());
    RefuseNonFolder(folder);
    std::optional<TManifest> manifest = ReadManifest((folder / kManifestName).string());
    if (!manifest)
        RaiseError(folder.string() + " holds no backup: there is no " + kManifestName + " in it");
    return *manifest;
}

}  // namespace kalix::backup
