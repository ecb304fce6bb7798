#pragma once
// The system's table of mounts, as /proc/self/mountinfo gives it: what is mounted at a folder.
#include <chrono>
#include <optional>
#include <string>

namespace kalix::mount {

struct MountRecord {
    std::string mountPoint;
    std::string type;    // "fuse.tethra"
    std::string source;  // "tethra:/dev/ttyUSB0"
};

// What is mounted at that absolute folder (the last mount there), if anything.
std::optional<MountRecord> MountAt(const std::string& folder);

// Waits until something is mounted at the folder (`mounted`) or nothing is, for at most
// `deadline`; the table's own change notices wake it. Whether it came to pass.
bool AwaitMount(const std::string& folder, bool mounted, std::chrono::milliseconds deadline);

}  // namespace kalix::mount
