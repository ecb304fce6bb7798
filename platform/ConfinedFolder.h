#pragma once
// A folder whose files are reached name by name below it, never through a link: a path that
// comes from a file (a backup's manifest) cannot lead out of the folder, and a FIFO or a device
// planted in it is never opened. Failures raise FileError.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class EntryKind { Missing, File, Folder, Link, Fifo, Device, Socket };

class FileSnapshot;
class ReplacementFile;

// Where a walk down a list of names ended: at names[depth], the first entry that is no folder,
// or the last name. Every name before it is a real folder.
struct WalkEnd {
    std::size_t depth = 0;
    EntryKind kind = EntryKind::Missing;
};

// One entry of a folder as it lies there (a link is a link).
struct FolderEntry {
    std::string name;
    EntryKind kind = EntryKind::Missing;
    std::int64_t size = 0;  // a regular file's
};

// How a folder's file system treats names: whether it takes "ABC" and "abc" for one name (exFAT,
// FAT, Windows), and the longest name it takes, in bytes of UTF-8.
struct NameRules {
    bool foldsCase = false;
    std::size_t longestName = 255;
};

class ConfinedFolder {
  public:
    // The folder `path`; a link there is followed, since the user named it.
    explicit ConfinedFolder(const std::string& path);
    ~ConfinedFolder();
    ConfinedFolder(const ConfinedFolder&) = delete;
    ConfinedFolder& operator=(const ConfinedFolder&) = delete;

    // Each name is a plain file name (UTF-8): not empty, no "/" or "\", neither "." nor "..".
    // One that is not raises FileError (Open, the system's "invalid argument").
    WalkEnd Walk(const std::vector<std::string>& names) const;

    struct ReadResult {
        std::int64_t bytes = 0;
        bool more = false;  // the file holds more than the limit
    };
    // Reads the regular file at `names`, handing the bytes to `take` in pieces, at most `limit`
    // of them. Raises when the walk does not end at a regular file, and OperationCancelled
    // between two pieces when the thread's operation is cancelled.
    ReadResult Read(const std::vector<std::string>& names, std::int64_t limit,
                    const std::function<void(std::string_view)>& take) const;

    // The regular file at `names` read whole, with Read's checks, or the failure of that read:
    // what is sent is what was read through the folder, never the path opened again.
    FileSnapshot Snapshot(const std::vector<std::string>& names) const;

    // The entries of the folder at `names` (none: the folder itself), "." and ".." left out,
    // in no particular order. Raises when the walk does not end at a real folder.
    std::vector<FolderEntry> List(const std::vector<std::string>& names) const;

    // The new file at `names`, made inside the folder the walk holds and renamed over what
    // lies there on Commit; raises when the walk does not end in a real folder, or when a link,
    // a FIFO, a device or a folder lies under the name.
    ReplacementFile Replace(const std::vector<std::string>& names) const;

    // The name rules of the folder at `names`, found by trying them there (a small file of a
    // name no user picks is made and removed); a folder where nothing can be made is taken to
    // fold case, which costs only names that no longer look plain.
    NameRules RulesOf(const std::vector<std::string>& names) const;

    // Makes the missing folders of `names`, each inside the one before; raises when one of
    // them is there but is no folder (a link to one included).
    void MakeFolders(const std::vector<std::string>& names) const;

    // Removes the regular file at `names`; false, and nothing removed, when there is none.
    bool RemoveFile(const std::vector<std::string>& names) const;
    // Removes the empty folder at `names`; false, and nothing removed, when there is none.
    bool RemoveEmptyFolder(const std::vector<std::string>& names) const;

  private:
    struct Root;
    std::unique_ptr<Root> root_;
};

}  // namespace platform
