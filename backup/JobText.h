#pragma once
// A job's progress in words, the same in the window's dialog and on tethra's terminal line.
#include <string>

#include "backup/JobProgress.h"

namespace kalix::backup {

// What the job does: "Reading folder 3 of 7: GAMES", "Object 3 of 17: GAMES/Hello".
std::string JobLine(const TJobProgress& progress);
// What happens to the object under way: "Receiving GAMES/Hello: 512 of 1033 bytes"; empty
// outside the objects.
std::string ObjectLine(const TJobProgress& progress);
// The whole job's bytes and the time left: "2048 of 6831 bytes (29%), about 42 s left"; empty
// before the objects.
std::string BytesLine(const TJobProgress& progress);
// "about 42 s left", "about 3 min 5 s left"; empty while not known.
std::string TimeLeftText(double seconds);

}  // namespace kalix::backup
