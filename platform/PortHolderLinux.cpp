// The holder of a port is the process that holds its lock (the lock that SerialPort::Open takes
// and the system drops with its holder), as /proc/locks lists it. A program that does not lock
// the port is found the way fuser finds it: a descriptor under /proc/PID/fd that leads to the
// port's device. Only the lock names the right process where several keep the device open; a
// process that holds the master of the pseudo-terminal serves it and is passed over.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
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

// Anyone may read a process's name, even a root daemon's.
std::string ProcessName(const fs::path& process) {
    std::ifstream comm(process / "comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// A line of /proc/locks: "1: FLOCK  ADVISORY  WRITE 1234 00:1a:3 0 EOF", the file given as its
// file system's device (major and minor in hexadecimal) and its inode; a waiter's line has
// "->" after the number.
std::string LockHolder(const struct stat& port, const fs::path& proc) {
    std::ifstream locks(proc / "locks");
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

// The number of a pseudo-terminal's port ("4" of /dev/pts/4); empty for other ports.
std::string TerminalIndex(const std::string& path) {
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    if (ec || real.parent_path() != "/dev/pts") return {};
    return real.filename().string();
}

// Whether the process holds the master of that pseudo-terminal: it serves the port (a virtual
// calculator), it is the far end and takes nothing away. The kernel names the terminal of a
// master in its descriptor's fdinfo.
bool ServesTerminal(const fs::path& process, const std::string& index) {
    if (index.empty()) return false;
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator(process / "fd", ec)) {
        std::error_code unreadable;
        if (fs::read_symlink(fd.path(), unreadable).filename() != "ptmx") continue;
        std::ifstream info(process / "fdinfo" / fd.path().filename());
        for (std::string line; std::getline(info, line);) {
            const std::size_t value = line.find_first_not_of(" \t", 10);
            if (line.starts_with("tty-index:") && value != std::string::npos &&
                line.substr(value) == index)
                return true;
        }
    }
    return false;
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

bool PortLockHeld(const std::string& path) {
    struct stat port {};
    return ::stat(path.c_str(), &port) == 0 && !LockHolder(port, "/proc").empty();
}

std::optional<PortHolder> FindPortHolder(const std::string& path, const fs::path& proc) {
    struct stat port {};
    if (::stat(path.c_str(), &port) != 0 || !S_ISCHR(port.st_mode)) return std::nullopt;
    if (const std::string pid = LockHolder(port, proc); !pid.empty()) {
        if (pid == std::to_string(::getpid())) return std::nullopt;
        return PortHolder{ProcessName(proc / pid), pid};
    }
    const std::string index = TerminalIndex(path);
    std::optional<PortHolder> holder;
    AnyProcess(proc, [&](const fs::path& process) {
        if (ServesTerminal(process, index)) return false;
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
