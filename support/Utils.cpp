#include "support/Utils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace {

using CrcTable = std::array<std::array<std::uint32_t, 16>, 16>;

CrcTable InitCRCTable() {
    CrcTable t{};
    for (unsigned i = 0; i < 16; ++i)
        for (unsigned j = 0; j < 16; ++j) t[i][j] = (i ^ j) * 0x1081u;
    return t;
}

const CrcTable kCrcTable = InitCRCTable();

}  // namespace

std::uint32_t NibbleCRC(std::string_view s) {
    std::uint32_t crc = 0;
    for (unsigned char b : s) {
        crc = (crc >> 4) ^ kCrcTable[crc & 15][b & 15];
        crc = (crc >> 4) ^ kCrcTable[crc & 15][b >> 4];
    }
    return crc;
}

std::string ReplaceAll(std::string s, std::string_view oldText, std::string_view newText) {
    if (oldText.empty()) return s;
    std::string result;
    std::size_t from = 0;
    for (std::size_t p; (p = s.find(oldText, from)) != std::string::npos; from = p + oldText.size()) {
        result.append(s, from, p - from);
        result.append(newText);
    }
    result.append(s, from);
    return result;
}

std::string GetTempDir() {
    const char* env = std::getenv("TMPDIR");
    std::filesystem::path base = (env && *env) ? env : "/tmp";
    const uid_t uid = ::getuid();
    const std::filesystem::path dir = base / ("tethra-" + std::to_string(uid));

    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("Cannot create the folder " + dir.string() + ": " +
                                 std::strerror(errno));
    struct stat st{};
    if (::lstat(dir.c_str(), &st) != 0)
        throw std::runtime_error("Cannot read the folder " + dir.string() + ": " +
                                 std::strerror(errno));
    if (!S_ISDIR(st.st_mode) || st.st_uid != uid)
        throw std::runtime_error("The folder " + dir.string() +
                                 " is not a private folder of this user");
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        throw std::runtime_error("Cannot make the folder " + dir.string() + " private");
    return dir.string() + "/";
}
