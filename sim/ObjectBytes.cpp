/*
 * Puts a fixed header and a type code in front of an object's body, and reads the type code back
 * from such bytes.
 */
#include "sim/ObjectBytes.h"

#include "sim/VirtualCalculator.h"

namespace sim {
namespace {

const std::string kHeader = "KALIXOB1";

}  // namespace

std::string ObjectBytes(unsigned typeCode, const std::string& body) {
    std::string bytes = kHeader;
    bytes.push_back(static_cast<char>(typeCode & 0xFF));
    bytes.push_back(static_cast<char>(typeCode >> 8));
    return bytes + body;
}

unsigned TypeOfBytes(const std::string& bytes) {
    // With the 8-byte header and two type bytes, anything shorter than 10 bytes is taken as a
    // string.
    if (bytes.size() < kHeader.size() + 2 || bytes.compare(0, kHeader.size(), kHeader) != 0)
        return kStringType;
    const auto lo = static_cast<unsigned char>(bytes[kHeader.size()]);
    const auto hi = static_cast<unsigned char>(bytes[kHeader.size() + 1]);
    return lo | (hi << 8);
}

}  // namespace sim
