// A confined folder over descriptors: every step is an *at() call on the folder before it,
// with O_NOFOLLOW, so no link anywhere on the way is followed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <random>
#include <utility>

#include "platform/Cancel.h"
#include "platform/ConfinedFolder.h"
#include "platform/Files.h"
#include "platform/PosixCall.h"

namespace platform {

struct ConfinedFolder::Root {
    explicit Root(int descriptor) : fd(descriptor) {}
    FileDescriptor fd;
};

namespace {

using Step = FileError::Step;

[[noreturn]] void Fail(Step step, int code = errno) {
    throw FileError(step, code);
}

void CheckName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
        Fail(Step::Open, EINVAL);
}

EntryKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISLNK(mode)) return EntryKind::Link;
    if (S_ISFIFO(mode)) return EntryKind::Fifo;
    if (S_ISSOCK(mode)) return EntryKind::Socket;
    return EntryKind::Device;
}

// The folder a walk stands in: the root's descriptor, or one it opened below it.
class Position {
  public:
    explicit Position(int root) : fd_(root) {}
    Position(const Position&) = delete;
    Position& operator=(const Position&) = delete;
    ~Position() { Release(); }
    int Get() const { return fd_; }

    // Into the folder `name`, which must be a real folder: a link fails with ELOOP.
    void Enter(const std::string& name) {
        const int next = RestartingOnSignal([&] {
            return ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        });
        if (next < 0) Fail(Step::Open);
        Release();
        fd_ = next;
        owned_ = true;
    }

  private:
    void Release() {
        if (owned_) ::close(fd_);
        owned_ = false;
    }
    int fd_;
    bool owned_ = false;
};

// What `name` is in the folder `dir`, the link itself for a link.
EntryKind Look(int dir, const std::string& name, struct stat* st) {
    if (::fstatat(dir, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0) return KindOf(st->st_mode);
    if (errno == ENOENT) return EntryKind::Missing;
    Fail(Step::Open);
}

// Enters the folders of all names but the last; raises when one is no real folder.
void EnterParents(Position& at, const std::vector<std::string>& names) {
    for (std::size_t i = 0; i + 1 < names.size(); ++i) at.Enter(names[i]);
}

}  // namespace

ConfinedFolder::ConfinedFolder(const std::string& path) {
    const int fd = RestartingOnSignal(
        [&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) Fail(Step::Open);
    root_ = std::make_unique<Root>(fd);
}

ConfinedFolder::~ConfinedFolder() = default;

WalkEnd ConfinedFolder::Walk(const std::vector<std::string>& names) const {
    for (const std::string& name : names) CheckName(name);
    Position at(root_->fd.Get());
    for (std::size_t i = 0; i < names.size(); ++i) {
        struct stat st {};
        const EntryKind kind = Look(at.Get(), names[i], &st);
        if (kind != EntryKind::Folder || i + 1 == names.size()) return {i, kind};
        at.Enter(names[i]);
    }
    return {0, EntryKind::Folder};  // no names: the folder itself
}

ConfinedFolder::ReadResult ConfinedFolder::Read(
    const std::vector<std::string>& names, std::int64_t limit,
    const std::function<void(std::string_view)>& take) const {
    if (names.empty()) Fail(Step::Open, EISDIR);
    for (const std::string& name : names) CheckName(name);
    Position at(root_->fd.Get());
    EnterParents(at, names);
    // Looked at before it is opened, so that a device is never opened at all; opened without
    // waiting, so that a FIFO put there since cannot hold the open, and checked to be the
    // file looked at.
    struct stat seen {};
    const EntryKind kind = Look(at.Get(), names.back(), &seen);
    if (kind == EntryKind::Missing) Fail(Step::Open, ENOENT);
    if (kind == EntryKind::Link) Fail(Step::Open, ELOOP);
    if (kind == EntryKind::Folder) Fail(Step::Open, EISDIR);
    if (kind != EntryKind::File) Fail(Step::Open, EINVAL);
    FileDescriptor file(RestartingOnSignal([&] {
        return ::openat(at.Get(), names.back().c_str(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }));
    if (file.Get() < 0) Fail(Step::Open);
    struct stat opened {};
    if (::fstat(file.Get(), &opened) != 0) Fail(Step::Read);
    if (!S_ISREG(opened.st_mode) || opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino)
        Fail(Step::Open, EINVAL);

    ReadResult result;
    char buffer[65536];
    for (;;) {
        ThrowIfCancelled();
        // One byte past the limit tells whether there is more.
        const std::int64_t room = limit - result.bytes + 1;
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(room, sizeof buffer));
        const ssize_t r = RestartingOnSignal([&] { return ::read(file.Get(), buffer, want); });
        if (r < 0) Fail(Step::Read);
        if (r == 0) return result;
        auto got = static_cast<std::int64_t>(r);
        if (result.bytes + got > limit) {
            got = limit - result.bytes;
            result.more = true;
        }
        if (got > 0) take(std::string_view(buffer, static_cast<std::size_t>(got)));
        result.bytes += got;
        if (result.more) return result;
    }
}

std::vector<FolderEntry> ConfinedFolder::List(const std::vector<std::string>& names) const {
    for (const std::string& name : names) CheckName(name);
    Position at(root_->fd.Get());
    for (const std::string& name : names) at.Enter(name);
    const int listed = ::dup(at.Get());
    if (listed < 0) Fail(Step::Read);
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        Fail(Step::Read);
    }
    std::vector<FolderEntry> entries;
    errno = 0;
    while (const dirent* item = ::readdir(dir)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        FolderEntry entry{name, Look(at.Get(), name, &st), 0};
        if (entry.kind == EntryKind::File) entry.size = st.st_size;
        // Gone since it was listed: as if it had never been there.
        if (entry.kind != EntryKind::Missing) entries.push_back(std::move(entry));
        errno = 0;
    }
    const int code = errno;
    ::closedir(dir);
    if (code != 0) Fail(Step::Read, code);
    return entries;
}

ReplacementFile ConfinedFolder::Replace(const std::vector<std::string>& names) const {
    if (names.empty()) Fail(Step::Open, EISDIR);
    for (const std::string& name : names) CheckName(name);
    Position at(root_->fd.Get());
    EnterParents(at, names);
    FileDescriptor folder(::fcntl(at.Get(), F_DUPFD_CLOEXEC, 0));
    if (folder.Get() < 0) Fail(Step::Open);
    return ReplacementFile::CreateIn(std::move(folder), names.back());
}

NameRules ConfinedFolder::RulesOf(const std::vector<std::string>& names) const {
    for (const std::string& name : names) CheckName(name);
    Position at(root_->fd.Get());
    for (const std::string& name : names) at.Enter(name);
    NameRules rules;
    errno = 0;
    const long longest = ::fpathconf(at.Get(), _PC_NAME_MAX);
    if (longest > 0) rules.longestName = std::min<std::size_t>(rules.longestName, longest);

    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::string probe = ".tethra-case-";
    std::uniform_int_distribution<int> letter('a', 'z');
    for (int i = 0; i < 10; ++i) probe += static_cast<char>(letter(random));
    std::string upper = probe;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The upper-case name is the probe itself when it was not there before the probe was made
    // and is there once it is (a FUSE disk numbers one file afresh for each name it is
    // reached by, so the numbers cannot tell).
    struct stat other {};
    const bool before = ::fstatat(at.Get(), upper.c_str(), &other, AT_SYMLINK_NOFOLLOW) == 0;
    const int fd = ::openat(at.Get(), probe.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || before) {
        if (fd >= 0) {
            ::close(fd);
            ::unlinkat(at.Get(), probe.c_str(), 0);
        }
        rules.foldsCase = true;
        return rules;
    }
    ::close(fd);
    rules.foldsCase = ::fstatat(at.Get(), upper.c_str(), &other, AT_SYMLINK_NOFOLLOW) == 0;
    ::unlinkat(at.Get(), probe.c_str(), 0);
    return rules;
}

void ConfinedFolder::MakeFolders(const std::vector<std::string>& names) const {
    for (const std::string& name : names) CheckName(name);
    Position at(root_->fd.Get());
    for (const std::string& name : names) {
        if (::mkdirat(at.Get(), name.c_str(), 0777) != 0 && errno != EEXIST) Fail(Step::Write);
        at.Enter(name);
    }
}

bool ConfinedFolder::RemoveFile(const std::vector<std::string>& names) const {
    if (names.empty()) return false;
    const WalkEnd end = Walk(names);
    if (end.depth + 1 != names.size() || end.kind != EntryKind::File) return false;
    Position at(root_->fd.Get());
    EnterParents(at, names);
    struct stat st {};
    if (Look(at.Get(), names.back(), &st) != EntryKind::File) return false;
    if (::unlinkat(at.Get(), names.back().c_str(), 0) == 0) return true;
    if (errno == ENOENT) return false;
    Fail(Step::Write);
}

bool ConfinedFolder::RemoveEmptyFolder(const std::vector<std::string>& names) const {
    if (names.empty()) return false;
    const WalkEnd end = Walk(names);
    if (end.depth + 1 != names.size() || end.kind != EntryKind::Folder) return false;
    Position at(root_->fd.Get());
    EnterParents(at, names);
    struct stat st {};
    if (Look(at.Get(), names.back(), &st) != EntryKind::Folder) return false;
    return ::unlinkat(at.Get(), names.back().c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace platform
