#pragma once
// Where the connection check reads what the machine knows of its serial ports. Each is a
// parameter so that tests can feed a tree of their own; Windows asks its own interfaces instead.
#include <filesystem>
#include <vector>

namespace platform {

struct SystemRoots {
    std::filesystem::path sysClassTty = "/sys/class/tty";
    std::filesystem::path usbDevices = "/sys/bus/usb/devices";
    std::filesystem::path dev = "/dev";
    std::filesystem::path serialByPath = "/dev/serial/by-path";
    std::filesystem::path proc = "/proc";
    std::filesystem::path groupFile = "/etc/group";
    // In udev's order: a file in an earlier folder replaces one of the same name in a later one.
    std::vector<std::filesystem::path> udevRules = {"/etc/udev/rules.d", "/run/udev/rules.d",
                                                    "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
};

}  // namespace platform
