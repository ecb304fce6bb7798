// A confined folder's file read whole, alike on every system.
#include <cerrno>

#include "platform/ConfinedFolder.h"
#include "platform/Files.h"

namespace platform {

FileSnapshot ConfinedFolder::Snapshot(const std::vector<std::string>& names) const {
    try {
        std::string bytes;
        // Pieces are joined as Read hands them over. A file of exactly kMaxBytes passes; one byte
        // more sets `more`, and what was gathered is dropped.
        const ReadResult read = Read(names, FileSnapshot::kMaxBytes,
                                     [&](std::string_view piece) { bytes.append(piece); });
        if (read.more)
            throw FileError(FileError::Step::Open, EFBIG,
                            "it is larger than any calculator object");
        return FileSnapshot::Of(std::move(bytes));
    } catch (const FileError&) {
        // Only a FileError is kept for Bytes to raise later; std::bad_alloc, for one, goes
        // straight to the caller.
        return FileSnapshot::Failed(std::current_exception());
    }
}

}  // namespace platform
