#pragma once
#include <string>

namespace platform {

// The programs other than this one that have the port open, as "NAME, process PID" joined by
// "; ", where the system tells; empty when none can be found (another user's process, or a
// system that does not say).
std::string PortHolders(const std::string& path);

}  // namespace platform
