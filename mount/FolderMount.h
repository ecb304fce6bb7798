#pragma once
// The calculator of a session served at a folder until the mount goes: the tree and its server
// together, for tethra mount and the window's Open as Folder.
#include <functional>
#include <string>

#include "mount/FuseServer.h"
#include "mount/MountedTree.h"

namespace kalix::mount {

class FolderMount {
  public:
    // Mounts and serves at once; raises std::runtime_error when the folder cannot be mounted.
    // `ended` runs on a server thread once the folder was unmounted from outside or Stop was
    // called. `session` must be connected to `port` and outlive the mount.
    FolderMount(session::Session& session, const std::string& folder, const std::string& port,
                MountOptions options, std::function<void()> ended = nullptr);
    // Ends what the mount waits for on the line, stops serving and unmounts. It never waits
    // for a callback of the session, so a front end may end it from the thread its session
    // delivers to.
    ~FolderMount();
    FolderMount(const FolderMount&) = delete;
    FolderMount& operator=(const FolderMount&) = delete;

    // Ends serving soon; thread-safe.
    void Stop();
    // Waits for the server's threads, after Stop or an unmount from outside.
    void Join() { server_.Join(); }

  private:
    MountedTree tree_;
    FuseServer server_;
};

}  // namespace kalix::mount
