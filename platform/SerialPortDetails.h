#pragma once
// What the system knows of a serial port beyond its name: the USB adapter behind it, its driver
// and where it is plugged in. Read for the connection check, which names the adapter a rule
// must match.
#include <string>
#include <vector>

#include "platform/SystemRoots.h"

namespace platform {

struct SerialPortDetails {
    std::string port;  // "/dev/ttyUSB0", "COM3"
    // The USB ids as four lower-case hex digits each; empty for a port that is not on USB.
    std::string usbVendor, usbProduct;
    std::string driver;       // "ftdi_sio", "cp210x", "FTDIBUS"; empty when unknown
    std::string position;     // the by-path name or the Windows location; empty when unknown
    std::string description;  // the adapter's product string, or Windows's friendly name
    bool IsUsb() const { return !usbVendor.empty(); }
};

// A USB device that is plugged in, whether or not a serial port came of it.
struct UsbDevice {
    std::string vendor, product;  // four lower-case hex digits each
    std::string description;      // its manufacturer and product strings
    // The system found no driver for it (Windows tells so; no serial port comes of it there).
    bool withoutDriver = false;
};

// The machine's serial ports as ListSerialPorts finds them, with what the system tells of each.
std::vector<SerialPortDetails> DescribeSerialPorts(const SystemRoots& roots = {});
// One port, listed or not (a path the user typed, a pseudo-terminal): only `port` is filled
// when the system tells nothing of it.
SerialPortDetails DescribeSerialPort(const std::string& port, const SystemRoots& roots = {});
// Every USB device plugged in; empty where the system does not list them.
std::vector<UsbDevice> ListUsbDevices(const SystemRoots& roots = {});

}  // namespace platform
