/*
 * Reads /proc/self/mountinfo afresh for each question and picks out the record whose mount point
 * equals the folder. AwaitMount asks MountAt again after each wake until the answer is the wanted
 * one or time runs out. Folders are compared as text, so a trailing slash would prevent a match.
 */
#include "mount/MountTable.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace kalix::mount {

namespace {

// The table writes a space, a tab, a line feed and a backslash in octal ("\040").
std::string Unescaped(const std::string& field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Only a backslash with three octal digits after it is decoded: "a\040b" becomes "a b".
        // Anything else stays as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                text += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

}  // namespace

std::optional<MountRecord> MountAt(const std::string& folder) {
    std::ifstream table("/proc/self/mountinfo");
    std::optional<MountRecord> found;
    for (std::string line; std::getline(table, line);) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;) fields.push_back(word);
        // id, parent, device, root, mount point, options, optional fields..., "-", type, source
        std::size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        // With "shared:1" as field 6 the dash is field 7, the type 8 and the source 9; a line too
        // short for those is skipped.
        if (fields.size() < 5 || dash + 2 >= fields.size()) continue;
        if (Unescaped(fields[4]) != folder) continue;
        // The search goes on: a later line at the same folder is mounted over the earlier one.
        found = MountRecord{folder, fields[dash + 1], Unescaped(fields[dash + 2])};
    }
    return found;
}

bool AwaitMount(const std::string& folder, bool mounted, std::chrono::milliseconds deadline) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + deadline;
    // The table's descriptor turns "exceptional" at every change of the mounts.
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    for (;;) {
        if (MountAt(folder).has_value() == mounted) {
            if (fd >= 0) ::close(fd);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) break;
        // Each wait is cut at 1000 ms, so 2500 ms go as 1000, 1000 and 500 without a notice. If
        // the open failed, poll ignores the negative descriptor and merely sleeps.
        pollfd p{fd, POLLPRI | POLLERR, 0};
        char sink[4096];
        while (::read(fd, sink, sizeof sink) > 0) {
        }
        ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        ::lseek(fd, 0, SEEK_SET);
    }
    if (fd >= 0) ::close(fd);
    return false;
}

}  // namespace kalix::mount
