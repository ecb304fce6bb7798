#pragma once
// The manifest of a backup folder (JSON): what each file holds, so that a later run can tell
// what changed and a restore can tell a damaged file before it sends anything.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backup/Backup.h"
#include "backup/CalcTree.h"

namespace kalix::backup {

struct TManifestObject {
    TCalcPath path;    // below the backup's top, the object's name last (Latin-1)
    std::string file;  // relative PC path, "/" between names (UTF-8)
    unsigned typeCode = 0;
    std::int32_t listedSize = 0;
    std::int64_t byteCount = 0;
    std::string sha256;  // of the bytes fetched, 64 lower-case hex digits
    // UTC time (ISO 8601) when these bytes were fetched; empty in manifests written before it
    // was kept. A quick backup keeps an object without fetching it, and with it this time.
    std::string fetched;
};

struct TManifestFolder {
    TCalcPath path;
    std::string file;
};

struct TManifest {
    TCalcPath top;        // the calculator folder the backup was taken from
    std::string created;  // UTC time of the last write, ISO 8601
    std::vector<TManifestFolder> folders;
    std::vector<TManifestObject> objects;
    // The run that wrote it went to its end: set by a backup's last write only, so a backup
    // cut short (cancelled, killed, a full disk) says so. A manifest of an earlier version,
    // which did not keep it, cannot tell and is taken as complete: refusing them all would
    // strand every backup made before.
    bool complete = false;
    // The objects the run that wrote it met but could not keep, in the order it met them.
    std::vector<TNotStored> notStored;

    const TManifestObject* Find(const TCalcPath& path) const;
    // Adds the object, or replaces the one of the same path.
    void Set(TManifestObject object);
    void Remove(const TCalcPath& path);
};

// Raises (kalix::Exception) for a file that is not a manifest, and for one whose entries no
// backup holds (CheckEntries); nothing when there is none. The file must be a regular file of
// at most kMaxManifestBytes: a link, a FIFO or a device there is refused without being opened.
std::optional<TManifest> ReadManifest(const std::string& path);
// Writes beside the destination and renames it over, so a reader sees the old manifest or
// the new one, never part of one. Folders and objects are written in path order, so two
// backups of the same tree give the same file but for `created`.
void WriteManifest(const std::string& path, const TManifest& manifest);

// "2024-05-01T12:00:00Z": the time now as the manifest keeps times.
std::string UtcTimeNow();

// The SHA-256 of a PC file, as TManifestObject::sha256 has it, and its length.
struct TFileDigest {
    std::int64_t byteCount = 0;
    std::string sha256;
};
std::optional<TFileDigest> DigestOfFile(const std::string& path);  // nothing: cannot be read

}  // namespace kalix::backup
