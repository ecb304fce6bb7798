// The machine's COM ports from the registry: the ports modems are attached to, then the
// serial-port map the drivers keep.
#include <algorithm>

#include "platform/SerialPortList.h"
#include "platform/WinCall.h"

namespace platform {
namespace {

constexpr wchar_t kModemKey[] = L"System\\CurrentControlSet\\Services\\Class\\Modem";
constexpr wchar_t kSerialMapKey[] = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
constexpr DWORD kMaxName = 260;

// Opened for reading under HKEY_LOCAL_MACHINE; closed when it goes. A key that cannot be
// opened is simply empty.
class ReadKey {
  public:
    ReadKey(HKEY parent, const wchar_t* name) {
        if (::RegOpenKeyExW(parent, name, 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
    ~ReadKey() {
        if (key_) ::RegCloseKey(key_);
    }
    ReadKey(const ReadKey&) = delete;
    ReadKey& operator=(const ReadKey&) = delete;
    HKEY Get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

// The text of a string value; empty for a value that is no string or holds none.
std::string TextOf(const wchar_t* data, DWORD type, DWORD bytes) {
    if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
    std::wstring text(data, bytes / sizeof(wchar_t));
    text.erase(std::find(text.begin(), text.end(), L'\0'), text.end());
    return Narrow(text);
}

void AddOnce(std::vector<std::string>& ports, const std::string& name) {
    if (!name.empty() && std::find(ports.begin(), ports.end(), name) == ports.end())
        ports.push_back(name);
}

void AddModemPorts(std::vector<std::string>& ports) {
    const ReadKey modems(HKEY_LOCAL_MACHINE, kModemKey);
    if (!modems.Get()) return;
    wchar_t sub[kMaxName];
    for (DWORD i = 0;; ++i) {
        DWORD subLength = kMaxName;
        if (::RegEnumKeyExW(modems.Get(), i, sub, &subLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        const ReadKey modem(modems.Get(), sub);
        if (!modem.Get()) continue;
        wchar_t data[kMaxName] = {};
        DWORD type = 0;
        DWORD bytes = sizeof(data);
        if (::RegQueryValueExW(modem.Get(), L"AttachedTo", nullptr, &type,
                               reinterpret_cast<BYTE*>(data), &bytes) == ERROR_SUCCESS)
            AddOnce(ports, TextOf(data, type, bytes));
    }
}

void AddSerialMapPorts(std::vector<std::string>& ports) {
    const ReadKey map(HKEY_LOCAL_MACHINE, kSerialMapKey);
    if (!map.Get()) return;
    wchar_t valueName[16384];  // the longest name a registry value may have
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = sizeof(valueName) / sizeof(valueName[0]);
        wchar_t data[kMaxName] = {};
        DWORD type = 0;
        DWORD bytes = sizeof(data);
        const LONG r = ::RegEnumValueW(map.Get(), i, valueName, &nameLength, nullptr, &type,
                                       reinterpret_cast<BYTE*>(data), &bytes);
        if (r == ERROR_NO_MORE_ITEMS) break;
        if (r == ERROR_SUCCESS) AddOnce(ports, TextOf(data, type, bytes));
    }
}

}  // namespace

std::vector<std::string> ListSerialPorts() {
    std::vector<std::string> ports;
    AddModemPorts(ports);
    AddSerialMapPorts(ports);
    return ports;
}

}  // namespace platform
