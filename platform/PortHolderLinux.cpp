// Found the way fuser does: a descriptor under /proc/PID/fd that leads to the port's device.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/PortHolder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

bool SameDevice(const struct stat& a, const fs::path& other) {
    struct stat b {};
    return ::stat(other.c_str(), &b) == 0 && S_ISCHR(b.st_mode) && b.st_rdev == a.st_rdev;
}

std::string ProcessName(const fs::path& process) {
    std::ifstream comm(process / "comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace

std::string PortHolders(const std::string& path) {
    struct stat port {};
    if (::stat(path.c_str(), &port) != 0 || !S_ISCHR(port.st_mode)) return {};
    const std::string self = std::to_string(::getpid());
    std::string holders;
    std::error_code ec;
    for (const auto& process : fs::directory_iterator("/proc", ec)) {
        const std::string pid = process.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (pid == self) continue;
        std::error_code unreadable;  // another user's process
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", unreadable)) {
            if (SameDevice(port, fd.path()))
                return ProcessName(process.path()) + " (process " + pid + ")";
        }
    }
    return {};
}

}  // namespace platform
