// udev keeps a link per adapter under /dev/serial/by-path, named after the hub ports the
// adapter hangs on.
#include "platform/SerialPortPosition.h"

namespace platform {

namespace fs = std::filesystem;

std::string SerialPortPosition(const std::string& port, const fs::path& byPath) {
    std::error_code ec;
    const fs::path device = fs::canonical(port, ec);
    if (ec) return {};
    for (const auto& entry : fs::directory_iterator(byPath, ec)) {
        std::error_code each;
        if (fs::canonical(entry.path(), each) == device && !each)
            return entry.path().filename().string();
    }
    return {};
}

}  // namespace platform
