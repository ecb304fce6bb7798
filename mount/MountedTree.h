#pragma once
// The calculator's folders as a PC file tree, over one session: what each file-system call of
// the mount does, in the PC's terms (paths of UTF-8 names, sizes, errno values). Every call may
// come from any thread and blocks until the session has answered; none waits for a wall-clock
// time of its own.
//
// What it keeps beside the session (which keeps the listings):
//  - a copy of each object that was opened, fetched whole once and shared by every opener;
//  - files that live in the mount only, on this PC: a new file while it is empty, and files
//    under hidden names (".name") the calculator cannot store, as editors and rsync write them
//    before renaming them to the real name;
//  - the modification times programs set (rsync -a), since the calculator keeps none.
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mount/ObjectCopy.h"
#include "session/Session.h"

namespace kalix::mount {

struct MountOptions {
    bool readOnly = false;
    // Each object sent is fetched back and compared with what was sent.
    bool verify = false;
    // Where a failure's reason goes (standard error, the system log); called from any thread.
    std::function<void(const std::string& text)> log;
};

struct FileAttributes {
    bool directory = false;
    std::int64_t size = 0;
    timespec modified{};
};

struct FolderEntry {
    std::string name;  // UTF-8
    bool directory = false;
};

struct SpaceFigures {
    std::uint64_t freeBytes = 0;
    std::uint64_t usedBytes = 0;  // of the objects in the listings known
};

class MountedTree {
  public:
    // `session` must be connected and outlive the tree. Makes the private folder of the copies
    // (raises std::runtime_error when it cannot).
    MountedTree(session::Session& session, MountOptions options);
    // Removes the private folder; what programs were still writing is not sent, and the log says
    // so.
    ~MountedTree();
    MountedTree(const MountedTree&) = delete;
    MountedTree& operator=(const MountedTree&) = delete;

    // Each returns 0 or -errno; Read and Write the byte count or -errno.
    int Stat(const std::string& path, FileAttributes& attributes);
    int StatOpen(std::uint64_t handle, FileAttributes& attributes);
    int ReadFolder(const std::string& path, std::vector<FolderEntry>& entries);
    // Opens an existing file; `handle` names it in the calls below until Release.
    int Open(const std::string& path, int flags, std::uint64_t& handle);
    // Creates a file (or opens an existing one emptied) for writing.
    int Create(const std::string& path, std::uint64_t& handle);
    ssize_t Read(std::uint64_t handle, char* buffer, std::size_t size, off_t offset);
    ssize_t Write(std::uint64_t handle, const char* buffer, std::size_t size, off_t offset);
    // With a handle the open file is cut; without one the file is, and the change sent.
    int Truncate(const std::string& path, std::optional<std::uint64_t> handle, off_t size);
    // Sends what was written through any opener since the last send (close, fsync).
    int Flush(std::uint64_t handle);
    int Release(std::uint64_t handle);
    int MakeFolder(const std::string& path);
    int RemoveFolder(const std::string& path);
    int Remove(const std::string& path);
    // Within one folder only (-EXDEV otherwise, so that mv copies and removes).
    int Rename(const std::string& from, const std::string& to, bool noReplace);
    int SetModified(const std::string& path, timespec modified);
    int Space(SpaceFigures& figures);

    // Cancels what the session runs for the mount: every call under way ends soon.
    void CancelAll();

  private:
    using CopyPtr = std::shared_ptr<ObjectCopy>;
    using Key = std::pair<session::Folder, std::string>;  // folder, PC name
    struct Place {
        session::Folder folder;  // the parent, in calculator names
        std::string pcName;      // empty for the top
    };
    struct Found {
        bool directory = false;
        std::optional<session::Entry> entry;  // what the calculator lists, if it lists it
        CopyPtr copy;                         // a copy the mount holds, if any
    };

    void Log(const std::string& text) const;
    // Runs one session operation (start takes its callback, returns its handle) to its end.
    template <class T, class Start>
    session::Result<T> Wait(Start start);
    static session::Error Ending();
    int PlaceOf(const std::string& path, Place& place);
    int FolderOf(const std::vector<std::string>& names, session::Folder& folder);
    int ListingOf(const session::Folder& folder, session::Listing& listing);
    int Find(const Place& place, Found& found);
    int CalcNameOf(const Place& place, std::string& calcName, bool allowHidden);
    CopyPtr CopyOf(const Place& place, const std::string& calcName, bool onCalculator);
    int Fetch(ObjectCopy& copy, const session::Entry& entry);
    int OpenCopy(const CopyPtr& copy, const Found& found, int flags, std::uint64_t& handle);
    CopyPtr HandleCopy(std::uint64_t handle) const;
    int Send(ObjectCopy& copy);
    // Sends the copy as `calcName` into the place's folder, over what is there.
    int PutCopy(ObjectCopy& copy, const Place& place, const std::string& calcName);
    int DeleteObject(const Place& place, const std::string& calcName);
    int RenameLocal(const Place& source, const Place& target, const Found& moving,
                    const Found& replaced);
    void Move(const Place& from, const Place& to, const std::string& calcName);
    void Forget(const Place& place);
    std::uint64_t KnownBytes(const session::Folder& folder) const;
    int Failed(const session::Error& error, const std::string& what);
    int EmptyFolder(const session::Folder& folder);
    std::string NewCopyPath();
    void Changed();

    session::Session& session_;
    MountOptions options_;
    std::string copiesFolder_;
    timespec mounted_{};

    std::mutex changes_;        // one change of the tree at a time: it may wait for the line
    mutable std::mutex mutex_;  // the tables below; never held while waiting for the line
    std::map<Key, CopyPtr> copies_;
    std::map<std::uint64_t, CopyPtr> handles_;
    std::map<Key, timespec> modified_;
    std::optional<std::uint64_t> freeBytes_;
    std::uint64_t nextHandle_ = 1;
    std::uint64_t nextCopy_ = 1;
    // A session operation the mount waits for.
    struct Waiting {
        std::mutex mutex;
        std::condition_variable answered;
        bool abandoned = false;
        session::OperationHandle handle;  // guarded by the tree's mutex_
        void Abandon();                   // under the tree's mutex_
    };
    std::map<std::uint64_t, std::shared_ptr<Waiting>> running_;
    std::uint64_t nextOperation_ = 1;
    bool cancelled_ = false;
};

}  // namespace kalix::mount
