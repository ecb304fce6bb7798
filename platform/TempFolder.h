#pragma once
#include <string>

namespace platform {

// The folder where fetched objects land, with its closing separator. It is a private folder of
// this user inside the system's temporary folder, so that other users can neither read what we
// fetch nor plant links where we write. Raises (std::runtime_error) when it cannot be made safe.
std::string GetTempDir();

}  // namespace platform
