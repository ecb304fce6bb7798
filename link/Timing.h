#pragma once
// The pauses and time-outs of the protocol, in milliseconds, and the sizes they depend on:
// the link waits them, the backup's time model reckons with them.
#include <cstdint>

namespace kalix::timing {

inline constexpr int kReadPause = 150;     // before every read of the line
inline constexpr int kDrainTimeout = 200;  // a drain's read, when the line is quiet
inline constexpr int kAfterLetter = 20;    // after a command letter
inline constexpr int kVersionTimeout = 500;
inline constexpr int kListPause = 800;  // the calculator needs it before the listing comes
inline constexpr int kListTimeout = 2000;
inline constexpr int kMemoryPause = 100;
inline constexpr int kMemoryTimeout = 2000;
inline constexpr int kGetSettle = 500;
inline constexpr int kPutPause = 1500;  // before the clean-up text
inline constexpr int kPutSettle = 1000;
inline constexpr int kDeleteSettle = 600;
inline constexpr int kRenameSettle = 1000;
inline constexpr int kMakeDirectorySettle = 600;

// The calculator sends a few bytes more than its listing gives.
inline constexpr std::int64_t kGetExtraBytes = 9;

}  // namespace kalix::timing
