#pragma once
// A MountedTree served at a folder through FUSE 3: the kernel's requests are read by a few
// threads of the server's own, so that a listing kept by the session is served while another
// request waits for the line.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mount/MountedTree.h"

struct fuse;

namespace kalix::mount {

// The file system's type as /proc/self/mountinfo shows it, and the start of its source.
inline constexpr const char* kFileSystemType = "fuse.tethra";
inline constexpr const char* kSourcePrefix = "tethra:";

struct ServeOptions {
    std::string mountPoint;
    std::string port;  // the line's port, shown as the source: "tethra:/dev/ttyUSB0"
    bool readOnly = false;
};

class FuseServer {
  public:
    // Mounts the tree at the folder; raises std::runtime_error with the reason when it cannot.
    FuseServer(MountedTree& tree, ServeOptions options);
    // Stops serving and unmounts (lazily when a program still holds a file open there).
    ~FuseServer();
    FuseServer(const FuseServer&) = delete;
    FuseServer& operator=(const FuseServer&) = delete;

    // Starts serving; `ended` runs on a server thread once the folder was unmounted from
    // outside (tethra unmount, fusermount3 -u) or Stop was called.
    void Start(std::function<void()> ended);
    // Ends serving: requests under way are answered first. Thread-safe; returns at once.
    void Stop();
    // Waits for the server's threads; after Stop or an unmount.
    void Join();

    // What each request reaches.
    struct Served {
        MountedTree* tree;
        bool readOnly;
    };

  private:
    void Serve();

    MountedTree& tree_;
    ServeOptions options_;
    Served served_;
    struct fuse* fuse_ = nullptr;
    bool mounted_ = false;
    int stopPipe_[2] = {-1, -1};
    std::function<void()> ended_;
    std::vector<std::thread> threads_;
    std::atomic<int> running_{0};
};

}  // namespace kalix::mount
