// The private temporary folder on a POSIX system: $TMPDIR (or /tmp)/tethra-UID, mode 0700.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/TempFolder.h"

namespace platform {

// A missing and an empty TMPDIR are treated alike and give /tmp. For user id 1000 the result is
// then "/tmp/tethra-1000/".
std::string GetTempDir() {
    const char* env = std::getenv("TMPDIR");
    std::filesystem::path base = (env && *env) ? env : "/tmp";
    const uid_t uid = ::getuid();
    const std::filesystem::path dir = base / ("tethra-" + std::to_string(uid));

    // An existing folder passes here, as a later run finds the one made earlier; the checks below
    // decide whether it may be used.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("Cannot create the folder " + dir.string() + ": " +
                                 std::strerror(errno));
    struct stat st {};
    // lstat does not follow a symbolic link, so a link under this name fails the S_ISDIR test
    // below, even when it leads to a folder of this user.
    if (::lstat(dir.c_str(), &st) != 0)
        throw std::runtime_error("Cannot read the folder " + dir.string() + ": " +
                                 std::strerror(errno));
    if (!S_ISDIR(st.st_mode) || st.st_uid != uid)
        throw std::runtime_error("The folder " + dir.string() +
                                 " is not a private folder of this user");
    // 077 masks the bits of group and others: mode 0755 leaves 055 and is set to 0700, while 0700
    // leaves 0 and skips chmod.
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        throw std::runtime_error("Cannot make the folder " + dir.string() + " private");
    return dir.string() + "/";
}

}  // namespace platform
