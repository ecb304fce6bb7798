// A file read whole at one moment, alike on every system.
#include <cerrno>
#include <utility>

#include "platform/Files.h"

namespace platform {

FileSnapshot FileSnapshot::Take(const std::string& path) {
    using Step = FileError::Step;
    FileSnapshot snapshot;
    try {
        InputFile file = InputFile::Open(path);
        const FileStamp before = file.Stamp();
        if (before.size > kMaxBytes)
            throw FileError(Step::Open, EFBIG, "it is larger than any calculator object");
        // One byte more than the file holds shows a file that grew while it was read.
        snapshot.bytes_.resize(static_cast<std::size_t>(before.size) + 1);
        const std::size_t got = file.Read(snapshot.bytes_.data(), snapshot.bytes_.size());
        snapshot.bytes_.resize(got);
        if (got != static_cast<std::size_t>(before.size) || file.Stamp() != before)
            throw FileError(Step::Read, EAGAIN, "the file changed while it was read");
    } catch (const FileError&) {
        snapshot.bytes_.clear();
        snapshot.failure_ = std::current_exception();
    }
    return snapshot;
}

FileSnapshot FileSnapshot::Of(std::string bytes) {
    FileSnapshot snapshot;
    snapshot.bytes_ = std::move(bytes);
    return snapshot;
}

FileSnapshot FileSnapshot::Failed(std::exception_ptr failure) {
    FileSnapshot snapshot;
    snapshot.failure_ = std::move(failure);
    return snapshot;
}

const std::string& FileSnapshot::Bytes() const {
    if (failure_) std::rethrow_exception(failure_);
    return bytes_;
}

}  // namespace platform
