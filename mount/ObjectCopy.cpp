/*
 * Backs one copy with a single descriptor and the path it was opened from. Adopt and MakeEmpty
 * first drop the file held before, so a failed open throws and leaves the copy holding nothing.
 * Reads and writes pass their own offset, so openers share no file position.
 */
#include "mount/ObjectCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace kalix::mount {

ObjectCopy::~ObjectCopy() {
    Drop();
}

void ObjectCopy::Adopt(const std::string& path) {
    // The path must not be that of the file already held, since Drop unlinks it.
    Drop();
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), path);
    struct stat st {};
    size_ = ::fstat(fd, &st) == 0 ? st.st_size : 0;
    fd_ = fd;
    path_ = path;
    held_ = true;
    dirty = false;
}

void ObjectCopy::MakeEmpty(const std::string& path) {
    Drop();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), path);
    fd_ = fd;
    path_ = path;
    size_ = 0;
    held_ = true;
}

void ObjectCopy::Drop() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(path_.c_str());
    fd_ = -1;
    path_.clear();
    held_ = false;
    size_ = 0;
    dirty = false;
}

ssize_t ObjectCopy::Read(char* buffer, std::size_t size, off_t offset) const {
    const ssize_t n = ::pread(fd_, buffer, size, offset);
    return n < 0 ? -errno : n;
}

ssize_t ObjectCopy::Write(const char* buffer, std::size_t size, off_t offset) {
    const ssize_t n = ::pwrite(fd_, buffer, size, offset);
    if (n < 0) return -errno;
    const std::int64_t end = offset + n;
    // Only ever raises the size: from 100, a write ending at 110 stores 110, but if another writer
    // stored 150 meanwhile, the failed exchange reloads 150 and the loop ends.
    for (std::int64_t known = size_; known < end && !size_.compare_exchange_weak(known, end);) {
    }
    return n;
}

int ObjectCopy::Truncate(off_t size) {
    if (::ftruncate(fd_, size) != 0) return -errno;
    size_ = size;
    return 0;
}

}  // namespace kalix::mount
