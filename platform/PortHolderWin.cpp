#include "platform/PortHolder.h"

namespace platform {

bool PortLockHeld(const std::string&) {
    return false;
}

// Windows does not say which process holds a COM port without administrator rights.
std::string PortHolders(const std::string&) {
    return {};
}

}  // namespace platform
