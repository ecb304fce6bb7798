// The holder of a port is the process that holds its lock (the lock that SerialPort::Open takes
// and the system drops with its holder), as /proc/locks lists it. A program that does not lock
// the port is found the way fuser finds it: a descriptor under /proc/PID/fd that leads to the
// port's device. Only the lock names the right process where several keep the device open (the
// far end of a pseudo-terminal often keeps a descriptor of this end too).
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/PortHolder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

bool SameDevice(const struct stat& a, const fs::path& other) {
    struct stat b {};
    return ::stat(other.c_str(), &b) == 0 && S_ISCHR(b.st_mode) && b.st_rdev == a.st_rdev;
}

std::string ProcessName(const std::string& pid) {
    std::ifstream comm(fs::path("/proc") / pid / "comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

std::string Named(const std::string& pid) {
    return ProcessName(pid) + " (process " + pid + ")";
}

// A line of /proc/locks: "1: FLOCK  ADVISORY  WRITE 1234 00:1a:3 0 EOF", the file given as its
// file system's device (major and minor in hexadecimal) and its inode; a waiter's line has
// "->" after the number.
std::string LockHolder(const struct stat& port) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream words(line);
        std::string number, type, mode, access, pid, file;
        if (!(words >> number >> type >> mode >> access >> pid >> file)) continue;
        if (type != "FLOCK") continue;
        unsigned major = 0, minor = 0;
        unsigned long inode = 0;
        if (std::sscanf(file.c_str(), "%x:%x:%lu", &major, &minor, &inode) != 3) continue;
        if (major == ::major(port.st_dev) && minor == ::minor(port.st_dev) && inode == port.st_ino)
            return pid;
    }
    return {};
}

}  // namespace

bool PortLockHeld(const std::string& path) {
    struct stat port {};
    return ::stat(path.c_str(), &port) == 0 && !LockHolder(port).empty();
}

std::string PortHolders(const std::string& path) {
    struct stat port {};
    if (::stat(path.c_str(), &port) != 0 || !S_ISCHR(port.st_mode)) return {};
    const std::string self = std::to_string(::getpid());
    if (const std::string pid = LockHolder(port); !pid.empty())
        return pid == self ? "" : Named(pid);
    std::error_code ec;
    for (const auto& process : fs::directory_iterator("/proc", ec)) {
        const std::string pid = process.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (pid == self) continue;
        std::error_code unreadable;  // another user's process
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", unreadable)) {
            if (SameDevice(port, fd.path())) return Named(pid);
        }
    }
    return {};
}

}  // namespace platform
