#pragma once
// The PC-side copy of one file of the mount: the object's bytes as fetched, or what a program is
// writing, in a file of the mount's private folder, so that memory stays bounded whatever the
// object's size. Every opener of the file shares it.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "session/Entry.h"

namespace kalix::mount {

class ObjectCopy {
  public:
    ObjectCopy(session::Folder folder, std::string pcName, std::string calcName, bool onCalculator)
        : folder(std::move(folder)),
          pcName(std::move(pcName)),
          calcName(std::move(calcName)),
          onCalculator(onCalculator) {}
    ~ObjectCopy();  // the file goes with it
    ObjectCopy(const ObjectCopy&) = delete;
    ObjectCopy& operator=(const ObjectCopy&) = delete;

    // Where it is: a rename moves it. Guarded by the tree's lock.
    session::Folder folder;
    std::string pcName;    // UTF-8, as the folder shows it
    std::string calcName;  // Latin-1
    // Whether the calculator holds an object of that name; else the file lives in the mount only.
    std::atomic<bool> onCalculator;

    // Held while the copy is fetched or written, so that a second opener waits for the first
    // one's fetch rather than fetching again.
    std::mutex use;
    // Changed under `use`, read from anywhere:
    bool Holds() const { return held_; }
    std::int64_t Size() const { return size_; }
    std::atomic<bool> dirty{false};  // written since it was last sent or fetched
    // Removed, or replaced by a rename, while a program still holds it open: what it writes
    // goes nowhere.
    std::atomic<bool> gone{false};
    // Guarded by `use`:
    const std::string& Path() const { return path_; }
    // Takes the file at `path` (a fetch's result) as the copy's bytes.
    void Adopt(const std::string& path);
    // An empty copy at `path`.
    void MakeEmpty(const std::string& path);
    void Drop();  // forgets the bytes
    int openers = 0;

    // Thread-safe once the copy is held: reads and writes of several openers at once.
    ssize_t Read(char* buffer, std::size_t size, off_t offset) const;
    ssize_t Write(const char* buffer, std::size_t size, off_t offset);
    int Truncate(off_t size);  // 0 or -errno

  private:
    std::atomic<bool> held_{false};
    std::atomic<std::int64_t> size_{0};
    int fd_ = -1;
    std::string path_;
};

}  // namespace kalix::mount
