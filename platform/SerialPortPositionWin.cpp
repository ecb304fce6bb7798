// Windows keeps a COM port's number for the adapter itself: the port is the stable name.
#include "platform/SerialPortPosition.h"

namespace platform {

std::string SerialPortPosition(const std::string&, const std::filesystem::path&) {
    return {};
}

}  // namespace platform
