#include "platform/PortAccess.h"

namespace platform {

// Windows grants a COM port to every user who logs on; a port that refuses us is held by
// another program, which no group membership changes.
bool PortAccessDenied(const std::string&) {
    return false;
}

}  // namespace platform
