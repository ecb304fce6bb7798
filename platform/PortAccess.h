#pragma once
#include <string>

namespace platform {

// True when the port exists but this user may not read and write it: the one case that joining
// the port's group fixes.
bool PortAccessDenied(const std::string& path);

}  // namespace platform
