// PC files over POSIX descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>

#include "platform/Files.h"
#include "platform/PosixCall.h"

namespace platform {
namespace {

using Step = FileError::Step;

[[noreturn]] void Fail(Step step) {
    throw FileError(step, errno);
}

// The mode a new file gets from the user's umask; there is no way to read the umask without
// setting it (which would race with other threads), except through /proc.
mode_t NewFileMode() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0) return 0666 & ~std::stoul(line.substr(6), nullptr, 8);
    }
    return 0644;
}

}  // namespace

std::string SystemErrorWords(int code) {
    return std::strerror(code);
}

int FileDescriptor::Close() {
    if (fd_ < 0) return 0;
    return ::close(std::exchange(fd_, -1));  // never repeated: the descriptor is gone either way
}

InputFile InputFile::Open(const std::string& path) {
    const int fd = RestartingOnSignal([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
    if (fd < 0) Fail(Step::Open);
    return InputFile(fd);
}

std::int64_t InputFile::Size() const {
    struct stat st {};
    if (::fstat(fd_.Get(), &st) != 0) Fail(Step::Read);
    return st.st_size;
}

std::size_t InputFile::Read(char* data, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r =
            RestartingOnSignal([&] { return ::read(fd_.Get(), data + got, n - got); });
        if (r < 0) Fail(Step::Read);
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

ReplacementFile ReplacementFile::Create(const std::string& destination) {
    struct stat st {};
    const bool exists = ::lstat(destination.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) throw FileError(Step::Open, EISDIR);
    std::string part = destination + ".part-XXXXXX";
    const int fd = ::mkostemp(part.data(), O_CLOEXEC);
    if (fd < 0) Fail(Step::Open);
    const mode_t mode = exists && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : NewFileMode();
    // A mode that does not take leaves the file private to the user, which is no reason to
    // give up the transfer.
    static_cast<void>(::fchmod(fd, mode));
    return ReplacementFile(fd, std::move(part), destination);
}

ReplacementFile::~ReplacementFile() {
    fd_.Close();
    // Only what this transfer wrote goes; an earlier file of the name stays as it was.
    if (!partPath_.empty()) ::unlink(partPath_.c_str());
}

void ReplacementFile::Write(const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = RestartingOnSignal([&] { return ::write(fd_.Get(), data, n); });
        if (w < 0) Fail(Step::Write);
        data += w;
        n -= static_cast<std::size_t>(w);
    }
}

void ReplacementFile::Commit() {
    if (fd_.Close() != 0) Fail(Step::Write);
    if (::rename(partPath_.c_str(), destination_.c_str()) != 0) Fail(Step::Replace);
    partPath_.clear();
}

}  // namespace platform
