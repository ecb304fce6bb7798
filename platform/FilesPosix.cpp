// PC files over POSIX descriptors.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Files.h"
#include "platform/Poll.h"
#include "platform/PosixCall.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Step = FileError::Step;

constexpr std::size_t kPartUnique = 8;  // random letters and digits after the prefix
constexpr std::string_view kPartLetters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// How long a FIFO's reader may leave a write waiting before the write gives up.
constexpr std::chrono::seconds kStalledReader{10};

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

const char* KindWords(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "no regular file";
}

bool IsPartName(std::string_view file) {
    const std::string_view prefix = ReplacementFile::kPartPrefix;
    if (file.size() != prefix.size() + kPartUnique || !file.starts_with(prefix)) return false;
    return file.substr(prefix.size()).find_first_not_of(kPartLetters) == std::string_view::npos;
}

std::string NewPartName() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::string name = ReplacementFile::kPartPrefix;
    std::uniform_int_distribution<std::size_t> pick(0, kPartLetters.size() - 1);
    for (std::size_t i = 0; i < kPartUnique; ++i) name += kPartLetters[pick(random)];
    return name;
}

// A FIFO or a character device, also at the end of a link (/dev/stdout): what takes the bytes
// itself rather than being replaced.
bool IsStream(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
}

// A part file is held locked while its transfer runs; the system drops the lock when the
// program ends however it ends, so one that can be locked was left by a run that died.
void RemoveIfStale(int folder, const char* name) {
    const int fd =
        ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    const FileDescriptor closing(fd);
    struct stat opened {
    }, named{};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return;
    // Still the file that was looked at under that name.
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_ino != opened.st_ino || named.st_dev != opened.st_dev)
        return;
    ::unlinkat(folder, name, 0);
}

void RemoveStalePartFilesIn(int folder) {
    const int listed = ::dup(folder);
    if (listed < 0) return;
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir))
        if (IsPartName(entry->d_name)) stale.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& name : stale) RemoveIfStale(folder, name.c_str());
}

// Writes into a FIFO or a device as cp does, but never waits for ever: a FIFO without a reader
// fails at once, one whose reader stops reading fails after a while.
void WriteInto(const std::string& path, const std::string& bytes) {
    const int fd = RestartingOnSignal(
        [&] { return ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
    if (fd < 0 && errno == ENXIO) throw FileError(Step::Open, ENXIO, "no program reads the FIFO");
    if (fd < 0) Fail(Step::Open);
    FileDescriptor file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) Fail(Step::Open);
    if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode))
        throw FileError(Step::Replace, EEXIST, "it changed into a file of another kind");
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = RestartingOnSignal(
            [&] { return ::write(fd, bytes.data() + done, bytes.size() - done); });
        if (w > 0) {
            done += static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN) Fail(Step::Write);
        pollfd p{fd, POLLOUT, 0};
        if (PollUntil(&p, 1, Clock::now() + kStalledReader) <= 0)
            throw FileError(Step::Write, EAGAIN, "the program reading it stopped reading");
        if (p.revents & (POLLERR | POLLHUP)) throw FileError(Step::Write, EPIPE);
    }
    if (file.Close() != 0) Fail(Step::Write);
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
    // O_NONBLOCK: opening a FIFO would wait for a writer.
    const int fd = RestartingOnSignal(
        [&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
    if (fd < 0) Fail(Step::Open);
    InputFile file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) Fail(Step::Open);
    // A folder reads as failing with EISDIR, as it always has.
    if (S_ISDIR(st.st_mode)) throw FileError(Step::Read, EISDIR);
    if (!S_ISREG(st.st_mode))
        throw FileError(
            Step::Open, EINVAL,
            std::string("it is ") + KindWords(st.st_mode) + ", not a file that can be sent");
    return file;
}

std::int64_t InputFile::Size() const {
    return Stamp().size;
}

FileStamp InputFile::Stamp() const {
    struct stat st {};
    if (::fstat(fd_.Get(), &st) != 0) Fail(Step::Read);
    return {st.st_size,
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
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

std::string ResolveLinks(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    // /dev/stdout leads to a pipe, which has no path: it is written through its own name.
    if (!real && IsStream(path)) return path;
    if (!real && errno == ENOENT)
        throw FileError(Step::Open, ENOENT, "it is a symbolic link that leads nowhere");
    if (!real) Fail(Step::Open);
    return real.get();
}

void RemoveStalePartFiles(const std::string& folder) {
    const FileDescriptor dir(RestartingOnSignal([&] {
        return ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }));
    if (dir.Get() >= 0) RemoveStalePartFilesIn(dir.Get());
}

ReplacementFile ReplacementFile::Create(const std::string& destination) {
    struct stat st {};
    const bool exists = ::lstat(destination.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) throw FileError(Step::Open, EISDIR);
    if (exists && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || IsStream(destination)))
        return ReplacementFile(-1, FileDescriptor(-1), {}, destination, true);
    const fs::path named(destination);
    const std::string parent = named.parent_path().empty() ? "." : named.parent_path().string();
    // The folder the user named is opened once; the file is made and renamed inside it.
    FileDescriptor folder(RestartingOnSignal(
        [&] { return ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (folder.Get() < 0) Fail(Step::Open);
    return CreateIn(std::move(folder), named.filename().string());
}

std::function<ReplacementFile()> ReplacementFile::Remaker() const {
    if (folder_.Get() < 0) return [destination = destination_] { return Create(destination); };
    const auto copy = [](int fd) {
        const int copied = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copied < 0) Fail(Step::Open);
        return copied;
    };
    auto folder = std::make_shared<const FileDescriptor>(copy(folder_.Get()));
    return [folder, copy, name = destination_] {
        return CreateIn(FileDescriptor(copy(folder->Get())), name);
    };
}

ReplacementFile ReplacementFile::CreateIn(FileDescriptor folder, const std::string& name) {
    struct stat st {};
    const bool exists = ::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(st.st_mode)) throw FileError(Step::Open, EISDIR);
    if (exists && !S_ISREG(st.st_mode))
        throw FileError(Step::Open, EEXIST,
                        std::string("it is ") + KindWords(st.st_mode) + ", which is not replaced");
    RemoveStalePartFilesIn(folder.Get());
    for (;;) {
        std::string part = NewPartName();
        const int fd = RestartingOnSignal([&] {
            return ::openat(folder.Get(), part.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        });
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) Fail(Step::Open);
        // Held until the file is closed: the mark of a part file in use.
        static_cast<void>(::flock(fd, LOCK_EX | LOCK_NB));
        struct stat made {};
        if (::fstat(fd, &made) == 0 && made.st_nlink == 0) {
            // Another run took it for a dead one's before the lock: make another.
            ::close(fd);
            continue;
        }
        const mode_t mode = exists ? (st.st_mode & 07777) : NewFileMode();
        // A mode that does not take leaves the file private to the user, which is no reason to
        // give up the transfer.
        static_cast<void>(::fchmod(fd, mode));
        return ReplacementFile(fd, std::move(folder), std::move(part), name);
    }
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      folder_(std::move(other.folder_)),
      partName_(std::exchange(other.partName_, {})),
      destination_(std::move(other.destination_)),
      direct_(other.direct_),
      held_(std::move(other.held_)) {}

ReplacementFile::~ReplacementFile() {
    fd_.Close();
    // Only what this transfer wrote goes; an earlier file of the name stays as it was.
    if (!partName_.empty()) ::unlinkat(folder_.Get(), partName_.c_str(), 0);
}

void ReplacementFile::Write(const char* data, std::size_t n) {
    if (direct_) {
        held_.append(data, n);
        return;
    }
    while (n > 0) {
        const ssize_t w = RestartingOnSignal([&] { return ::write(fd_.Get(), data, n); });
        if (w < 0) Fail(Step::Write);
        data += w;
        n -= static_cast<std::size_t>(w);
    }
}

void ReplacementFile::Commit() {
    if (direct_) {
        WriteInto(destination_, held_);
        return;
    }
    if (fd_.Close() != 0) Fail(Step::Write);
    // Something other than a file that took the name meanwhile is not replaced (a folder
    // refuses the rename itself).
    struct stat st {};
    if (::fstatat(folder_.Get(), destination_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        throw FileError(
            Step::Replace, EEXIST,
            std::string("it is now ") + KindWords(st.st_mode) + ", which is not replaced");
    if (::renameat(folder_.Get(), partName_.c_str(), folder_.Get(), destination_.c_str()) != 0)
        Fail(Step::Replace);
    partName_.clear();
}

}  // namespace platform
