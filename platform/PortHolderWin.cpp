#include "platform/PortHolder.h"

namespace platform {

bool PortLockHeld(const std::string&) {
    return false;
}

// Windows does not say which process holds a COM port without administrator rights.
std::optional<PortHolder> FindPortHolder(const std::string&, const std::filesystem::path&) {
    return std::nullopt;
}

std::string PortHolders(const std::string&, const std::filesystem::path&) {
    return {};
}

// Nothing on Windows takes serial ports over by itself the way the Linux services the
// connection check asks about do.
bool ProcessRunning(const std::string&, const std::filesystem::path&) {
    return false;
}

}  // namespace platform
