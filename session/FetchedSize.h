#pragma once
// How big the PC file is that a fetch of an object makes, known before the fetch: a drag out
// tells the shell the sizes of files that do not exist yet.
#include <cstdint>

#include "link/Timing.h"
#include "session/Entry.h"

namespace kalix::session {

// The object's head, then the bytes its listing counts.
inline std::int64_t FetchedFileSize(const Entry& entry) {
    return entry.size + kalix::timing::kGetExtraBytes;
}

}  // namespace kalix::session
