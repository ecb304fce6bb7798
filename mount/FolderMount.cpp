/*
 * Serves a session's tree at a folder from construction until Stop or destruction.
 */
#include "mount/FolderMount.h"

namespace kalix::mount {

FolderMount::FolderMount(session::Session& session, const std::string& folder,
                         const std::string& port, MountOptions options, std::function<void()> ended)
    : tree_(session, options), server_(tree_, {folder, port, options.readOnly}) {
    server_.Start(std::move(ended));
}

FolderMount::~FolderMount() {
    Stop();
}

void FolderMount::Stop() {
    // Waits on the line are ended first, then the serving itself.
    tree_.CancelAll();
    server_.Stop();
}

}  // namespace kalix::mount
