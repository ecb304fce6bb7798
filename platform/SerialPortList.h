#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

#ifdef _WIN32
// The machine's COM ports ("COM3"), from the registry, without repeats.
std::vector<std::string> ListSerialPorts();
#else
// The machine's serial ports as device paths ("/dev/ttyUSB0"), found under sysfs. Phantom
// 8250 ports (type 0) are left out. The root is injectable so tests can feed a fake tree.
std::vector<std::string> ListSerialPorts(
    const std::filesystem::path& sysClassTty = "/sys/class/tty",
    const std::filesystem::path& devDir = "/dev");
#endif

}  // namespace platform
