/*
 * Tells a port that denies this user reading or writing from a missing one.
 */
#include "platform/PortAccess.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

bool PortAccessDenied(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), R_OK | W_OK) != 0 &&
           errno == EACCES;
}

}  // namespace platform
