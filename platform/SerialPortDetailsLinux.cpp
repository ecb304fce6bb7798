// Read from sysfs: /sys/class/tty/NAME/device is the port's device; its driver link names the
// driver, and the first folder above it with an idVendor file is the USB device.
#include <algorithm>
#include <cctype>
#include <fstream>

#include "platform/SerialPortDetails.h"
#include "platform/SerialPortList.h"
#include "platform/SerialPortPosition.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// How far above the port's device its USB device may lie (interface, then device).
constexpr int kUsbLevels = 4;

std::string FirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

std::string Lowered(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "FTDI" and "FT232R USB UART" make "FTDI FT232R USB UART"; a product string that names its
// maker already stands alone.
std::string MakerAndProduct(const std::string& maker, const std::string& product) {
    if (product.empty()) return maker;
    if (maker.empty() || product.starts_with(maker)) return product;
    return maker + " " + product;
}

UsbDevice UsbDeviceAt(const fs::path& device) {
    return {Lowered(FirstLine(device / "idVendor")), Lowered(FirstLine(device / "idProduct")),
            MakerAndProduct(FirstLine(device / "manufacturer"), FirstLine(device / "product"))};
}

// The kernel's name of the port: the last part of the path after following its links, so
// that /dev/serial/by-id/... names the port it stands for.
std::string KernelName(const std::string& port) {
    std::error_code ec;
    const fs::path real = fs::canonical(port, ec);
    return (ec ? fs::path(port) : real).filename().string();
}

}  // namespace

SerialPortDetails DescribeSerialPort(const std::string& port, const SystemRoots& roots) {
    SerialPortDetails details;
    details.port = port;
    details.position = SerialPortPosition(port, roots.serialByPath);
    std::error_code ec;
    const fs::path device = fs::canonical(roots.sysClassTty / KernelName(port) / "device", ec);
    if (ec) return details;
    const fs::path driver = fs::canonical(device / "driver", ec);
    if (!ec) details.driver = driver.filename().string();
    fs::path up = device;
    for (int level = 0; level < kUsbLevels && up.has_relative_path(); ++level) {
        if (fs::exists(up / "idVendor", ec)) {
            const UsbDevice usb = UsbDeviceAt(up);
            details.usbVendor = usb.vendor;
            details.usbProduct = usb.product;
            details.description = usb.description;
            break;
        }
        up = up.parent_path();
    }
    return details;
}

std::vector<SerialPortDetails> DescribeSerialPorts(const SystemRoots& roots) {
    std::vector<SerialPortDetails> ports;
    for (const std::string& port : ListSerialPorts(roots.sysClassTty, roots.dev))
        ports.push_back(DescribeSerialPort(port, roots));
    return ports;
}

std::vector<UsbDevice> ListUsbDevices(const SystemRoots& roots) {
    std::vector<UsbDevice> devices;
    std::error_code ec;
    // Interfaces ("1-1.2:1.0") sit beside the devices and have no ids of their own.
    for (const auto& entry : fs::directory_iterator(roots.usbDevices, ec))
        if (fs::exists(entry.path() / "idVendor", ec)) devices.push_back(UsbDeviceAt(entry.path()));
    std::ranges::sort(devices, {}, [](const UsbDevice& d) { return d.vendor + d.product; });
    return devices;
}

}  // namespace platform
