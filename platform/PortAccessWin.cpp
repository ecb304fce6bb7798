#include "platform/PortAccess.h"

namespace platform {

// A COM port has no owner or group to look at: whoever may log in may open it, when no other
// program has it open.
PortAccess AccessOf(const std::string&, const SystemRoots&) {
    return {};
}

}  // namespace platform
