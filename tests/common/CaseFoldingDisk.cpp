/*
 * Builds a throwaway exFAT file system and takes it apart again. The constructor formats an image
 * file, attaches it to a loop device and mounts that, each step using the result of the one
 * before. The destructor goes backwards: unmount, detach, delete, ignoring errors at each step.
 */
#include "tests/common/CaseFoldingDisk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

// What the command prints, its last line feed dropped; raises when it fails.
std::string Run(const std::string& command) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string out;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    if (::pclose(pipe) != 0) throw std::runtime_error(command + " failed: " + out);
    // The loop device's path goes into later commands, where a trailing line feed would end the
    // command early.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

dev_t DeviceOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

}  // namespace

CaseFoldingDisk::CaseFoldingDisk() {
    char name[] = "/tmp/tethra-exfat-XXXXXX";
    if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
    dir_ = name;
    mounted_ = dir_ / "disk";
    fs::create_directory(mounted_);
    const fs::path image = dir_ / "image";
    {
        std::FILE* f = std::fopen(image.c_str(), "w");
        if (f) std::fclose(f);
    }
    // 8 << 20 is 8 MiB; the empty file needs its size before it can be formatted.
    fs::resize_file(image, 8 << 20);
    Run("mkfs.exfat " + image.string());
    loop_ = Run("losetup -f --show " + image.string());
    // Read before mounting: afterwards the folder could already show the disk's number, and the
    // loop below would see no change.
    const dev_t before = DeviceOf(mounted_);
    Run("mount.exfat-fuse " + loop_ + " " + mounted_.string());
    // Mounted once the folder lies on another device.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (DeviceOf(mounted_) == before) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the exFAT disk was not mounted");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

CaseFoldingDisk::~CaseFoldingDisk() {
    std::system(("fusermount3 -u " + mounted_.string() + " 2>/dev/null").c_str());
    if (!loop_.empty()) std::system(("losetup -d " + loop_ + " 2>/dev/null").c_str());
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}
