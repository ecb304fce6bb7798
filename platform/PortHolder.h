#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// A program other than this one that holds the port.
struct PortHolder {
    std::string name;  // "minicom"
    std::string pid;
};

// The one that holds its lock, else one that has it open; none when none can be found (another
// user's process, or a system that does not say). The process folder is injectable so tests
// can feed a tree of their own.
std::optional<PortHolder> FindPortHolder(const std::string& path,
                                         const std::filesystem::path& proc = "/proc");
// The same as "NAME (process PID)"; empty for none.
std::string PortHolders(const std::string& path, const std::filesystem::path& proc = "/proc");

// Whether a process holds the lock of the port that SerialPort::Open takes.
bool PortLockHeld(const std::string& path);

// Whether a process of that name runs, whoever's it is; false where the system does not say.
bool ProcessRunning(const std::string& name, const std::filesystem::path& proc = "/proc");

}  // namespace platform
