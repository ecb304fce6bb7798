// The group file is read as written, not through the name service: it is what `usermod -aG`
// changed, while getgroups() still holds what the login started with.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/PortAccess.h"

namespace platform {
namespace {

struct GroupEntry {
    std::string name;
    std::vector<std::string> members;
};

// The entry of that group id in a file of "name:password:gid:member,member" lines.
std::optional<GroupEntry> GroupOfFile(const std::filesystem::path& file, gid_t gid) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, ':');) fields.push_back(field);
        // getline gives no field after a final colon, so a group without members, "dialout:x:20:",
        // would yield three fields and be skipped without this empty fourth.
        if (line.ends_with(':')) fields.emplace_back();
        if (fields.size() < 4 || fields[2] != std::to_string(gid)) continue;
        GroupEntry entry{fields[0], {}};
        std::istringstream members(fields[3]);
        for (std::string member; std::getline(members, member, ',');)
            if (!member.empty()) entry.members.push_back(member);
        return entry;
    }
    return std::nullopt;
}

std::string UserName(uid_t uid) {
    if (const passwd* pw = ::getpwuid(uid)) return pw->pw_name;
    return std::to_string(uid);
}

// The effective group is asked first because getgroups() may leave it out; the first getgroups()
// call only counts the groups, the second fetches them.
bool LoginHas(gid_t gid) {
    if (::getegid() == gid) return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    const int got = ::getgroups(n, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

}  // namespace

PortAccess AccessOf(const std::string& port, const SystemRoots& roots) {
    PortAccess access;
    access.known = true;
    access.user = UserName(::getuid());
    struct stat st {};
    // A failed stat leaves exists false and the rest at their defaults, with only known and user
    // filled in.
    if (::stat(port.c_str(), &st) != 0) return access;
    access.exists = true;
    // access() checks the real user and group ids, which fits the user that getuid() names above.
    access.mayOpen = ::access(port.c_str(), R_OK | W_OK) == 0;
    access.owner = UserName(st.st_uid);
    access.mode = st.st_mode & 07777;
    // Both bits must be set: 0660 passes, 0640 does not.
    access.groupMayUse = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    const std::optional<GroupEntry> entry = GroupOfFile(roots.groupFile, st.st_gid);
    // The file's entry wins; a group known only to the name service gets its name from getgrgid(),
    // and failing that its number.
    if (entry) {
        access.group = entry->name;
    } else if (const group* gr = ::getgrgid(st.st_gid)) {
        access.group = gr->gr_name;
    } else {
        access.group = std::to_string(st.st_gid);
    }
    const passwd* pw = ::getpwuid(::getuid());
    // A group's member list usually leaves out users who have it as their primary group, so the
    // group id of the passwd entry counts too.
    access.memberOfGroup =
        (pw && pw->pw_gid == st.st_gid) ||
        (entry && std::ranges::find(entry->members, access.user) != entry->members.end());
    access.loginHasGroup = LoginHas(st.st_gid);
    return access;
}

}  // namespace platform
