#pragma once
// Whether this user may open a port, and if not, what stands in the way: the port's owner,
// group and mode, the group file's members, and the groups this login has. A user who joined
// a group keeps the groups of the login they had until they log in again.
#include <string>

#include "platform/SystemRoots.h"

namespace platform {

struct PortAccess {
    bool known = false;          // the system answers these questions (not on Windows)
    bool exists = false;         // there is such a file
    bool mayOpen = false;        // this user may read and write it
    std::string user;            // this user's name
    std::string owner;           // the port's owner
    std::string group;           // the port's group
    unsigned mode = 0;           // its permission bits (0660)
    bool groupMayUse = false;    // the group's bits let it read and write
    bool memberOfGroup = false;  // the group file lists the user in it, or it is theirs
    bool loginHasGroup = false;  // this process has the group among its own
};

// Reads the port's file and roots.groupFile; the user is the one this process runs as.
PortAccess AccessOf(const std::string& port, const SystemRoots& roots = {});

}  // namespace platform
