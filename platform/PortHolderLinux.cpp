// Found the way fuser does: a descriptor under /proc/PID/fd that leads to the port's device.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <system_error>

#include "platform/PortHolder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

bool SameDevice(const struct stat& a, const fs::path& other) {
    struct stat b {};
    return ::stat(other.c_str(), &b) == 0 && S_ISCHR(b.st_mode) && b.st_rdev == a.st_rdev;
}

// Anyone may read a process's name, even a root daemon's.
std::string ProcessName(const fs::path& process) {
    std::ifstream comm(process / "comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Calls `each` with the folder of every process but this one until it returns true.
bool AnyProcess(const fs::path& proc, const std::function<bool(const fs::path&)>& each) {
    const std::string self = std::to_string(::getpid());
    std::error_code ec;
    for (const auto& process : fs::directory_iterator(proc, ec)) {
        const std::string pid = process.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (pid != self && each(process.path())) return true;
    }
    return false;
}

}  // namespace

std::optional<PortHolder> FindPortHolder(const std::string& path, const fs::path& proc) {
    struct stat port {};
    if (::stat(path.c_str(), &port) != 0 || !S_ISCHR(port.st_mode)) return std::nullopt;
    std::optional<PortHolder> holder;
    AnyProcess(proc, [&](const fs::path& process) {
        std::error_code unreadable;  // another user's process
        for (const auto& fd : fs::directory_iterator(process / "fd", unreadable)) {
            if (SameDevice(port, fd.path())) {
                holder = PortHolder{ProcessName(process), process.filename().string()};
                return true;
            }
        }
        return false;
    });
    return holder;
}

std::string PortHolders(const std::string& path, const fs::path& proc) {
    const std::optional<PortHolder> holder = FindPortHolder(path, proc);
    return holder ? holder->name + " (process " + holder->pid + ")" : std::string();
}

bool ProcessRunning(const std::string& name, const fs::path& proc) {
    return AnyProcess(proc, [&](const fs::path& process) { return ProcessName(process) == name; });
}

}  // namespace platform
