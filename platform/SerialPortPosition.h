#pragma once
// Where a serial adapter is plugged in, as a name that stays when it is plugged in again at
// the same place (its port may then get another number).
#include <filesystem>
#include <string>

namespace platform {

// The name of the port's USB position ("pci-0000:00:14.0-usb-0:1.2:1.0-port0"), empty where
// the system names none. The folder is injectable so tests can feed a fake tree.
std::string SerialPortPosition(const std::string& port,
                               const std::filesystem::path& byPath = "/dev/serial/by-path");

}  // namespace platform
