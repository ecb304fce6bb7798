// From SetupAPI: the devices of the Ports class, each with its port name (in the device's own
// registry key), friendly name, hardware ids ("USB\VID_0403&PID_6001..."), service (the
// driver) and location.
#include <windows.h>
// initguid.h before devguid.h defines the class's GUID in this file.
// clang-format off
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>
#include <cfgmgr32.h>
// clang-format on

#include <algorithm>
#include <cctype>
#include <cwchar>

#include "platform/SerialPortDetails.h"
#include "platform/SerialPortList.h"
#include "platform/WinCall.h"

namespace platform {
namespace {

std::string Upper(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// "COM3" of "\\.\COM3" or "com3": the name the registry gives.
std::string PortKey(const std::string& port) {
    const std::string prefix = "\\\\.\\";
    return Upper(port.starts_with(prefix) ? port.substr(prefix.size()) : port);
}

// A text property; for a list of texts (hardware ids), all of them joined by spaces.
std::string Property(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
    wchar_t data[2048] = {};
    DWORD type = 0;
    if (!::SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type,
                                             reinterpret_cast<BYTE*>(data), sizeof(data) - 4,
                                             nullptr))
        return {};
    std::wstring text;
    for (const wchar_t* s = data; *s; s += std::wcslen(s) + 1) {
        if (!text.empty()) text += L' ';
        text += s;
        if (type != REG_MULTI_SZ) break;
    }
    return Narrow(text);
}

std::string PortNameOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
    const HKEY key = ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) return {};
    wchar_t name[64] = {};
    DWORD type = 0;
    DWORD bytes = sizeof(name) - sizeof(wchar_t);
    const LONG r =
        ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &bytes);
    ::RegCloseKey(key);
    return r == ERROR_SUCCESS && type == REG_SZ ? Narrow(name) : std::string();
}

// The four hex digits after "VID_" or "PID_" in the hardware ids.
std::string IdAfter(const std::string& ids, const std::string& tag) {
    const std::string upper = Upper(ids);
    const std::size_t at = upper.find(tag);
    if (at == std::string::npos || at + tag.size() + 4 > upper.size()) return {};
    std::string id = ids.substr(at + tag.size(), 4);
    if (!std::ranges::all_of(id, [](unsigned char c) { return std::isxdigit(c); })) return {};
    std::ranges::transform(id, id.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return id;
}

std::vector<SerialPortDetails> PortsOfSetupApi() {
    std::vector<SerialPortDetails> found;
    const HDEVINFO set =
        ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return found;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        SerialPortDetails details;
        details.port = PortNameOf(set, device);
        if (details.port.empty()) continue;
        const std::string ids = Property(set, device, SPDRP_HARDWAREID);
        details.usbVendor = IdAfter(ids, "VID_");
        details.usbProduct = IdAfter(ids, "PID_");
        if (details.usbProduct.empty()) details.usbVendor.clear();
        details.driver = Property(set, device, SPDRP_SERVICE);
        details.position = Property(set, device, SPDRP_LOCATION_INFORMATION);
        details.description = Property(set, device, SPDRP_FRIENDLYNAME);
        found.push_back(std::move(details));
    }
    ::SetupDiDestroyDeviceInfoList(set);
    return found;
}

}  // namespace

SerialPortDetails DescribeSerialPort(const std::string& port, const SystemRoots&) {
    for (SerialPortDetails& details : PortsOfSetupApi()) {
        if (PortKey(details.port) == PortKey(port)) {
            details.port = port;
            return details;
        }
    }
    SerialPortDetails details;
    details.port = port;
    return details;
}

std::vector<SerialPortDetails> DescribeSerialPorts(const SystemRoots&) {
    const std::vector<SerialPortDetails> known = PortsOfSetupApi();
    std::vector<SerialPortDetails> ports;
    for (const std::string& port : ListSerialPorts()) {
        const auto it = std::ranges::find_if(
            known, [&](const SerialPortDetails& d) { return PortKey(d.port) == PortKey(port); });
        SerialPortDetails details = it == known.end() ? SerialPortDetails{} : *it;
        details.port = port;
        ports.push_back(std::move(details));
    }
    return ports;
}

// Windows gives USB serial adapters to their own drivers; nothing else takes them over.
std::vector<UsbDevice> ListUsbDevices(const SystemRoots&) {
    std::vector<UsbDevice> found;
    const HDEVINFO set =
        ::SetupDiGetClassDevsW(nullptr, L"USB", nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
    if (set == INVALID_HANDLE_VALUE) return found;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        UsbDevice usb;
        const std::string ids = Property(set, device, SPDRP_HARDWAREID);
        usb.vendor = IdAfter(ids, "VID_");
        usb.product = IdAfter(ids, "PID_");
        if (usb.vendor.empty() || usb.product.empty()) continue;
        usb.description = Property(set, device, SPDRP_DEVICEDESC);
        // A device Windows found no driver for has no service and says why it has a problem.
        ULONG status = 0, problem = 0;
        const bool problemKnown =
            ::CM_Get_DevNode_Status(&status, &problem, device.DevInst, 0) == CR_SUCCESS &&
            (status & DN_HAS_PROBLEM) != 0;
        usb.withoutDriver = Property(set, device, SPDRP_SERVICE).empty() ||
                            (problemKnown && (problem == CM_PROB_FAILED_INSTALL ||
                                              problem == CM_PROB_NOT_CONFIGURED));
        found.push_back(std::move(usb));
    }
    ::SetupDiDestroyDeviceInfoList(set);
    return found;
}

}  // namespace platform
