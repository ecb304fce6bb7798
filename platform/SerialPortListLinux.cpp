/*
 * Turns each tty entry that has a driver bound into a path under devDir, without checking that the
 * path exists.
 */
#include <algorithm>
#include <fstream>

#include "platform/SerialPortList.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// An 8250 port that the driver reserved without hardware behind it reports type 0.
bool IsPhantomPort(const fs::path& entry) {
    std::ifstream type(entry / "type");
    int value = -1;
    // A missing or unreadable type file fails the extraction, so that port is kept.
    return type >> value && value == 0;
}

}  // namespace

std::vector<std::string> ListSerialPorts(const fs::path& sysClassTty, const fs::path& devDir) {
    std::vector<std::string> ports;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(sysClassTty, ec)) {
        const fs::path& p = entry.path();
        if (!fs::exists(p / "device" / "driver", ec)) continue;
        if (IsPhantomPort(p)) continue;
        std::string dev = (devDir / p.filename()).string();
        if (std::find(ports.begin(), ports.end(), dev) == ports.end()) ports.push_back(dev);
    }
    // Directory order is unspecified; sorting as text puts ttyUSB10 before ttyUSB2.
    std::sort(ports.begin(), ports.end());
    return ports;
}

}  // namespace platform
