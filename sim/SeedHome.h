#pragma once
#include "sim/VirtualCalculator.h"

namespace sim {

// HOME with demo content: nested directories, programs, code objects and other objects of a
// few bytes to a few KiB, with names in mixed case. The same every time.
Entry SeedHome();

}  // namespace sim
