/*
 * Builds and checks the length-data-sum frames; EncodeFrame and DecodeFrame mirror each other and
 * keep no state.
 */
#include "link/FrameFormat.h"

#include "support/StringPack.h"

namespace kalix {

int AnnouncedLength(std::string_view header) {
    return static_cast<unsigned char>(header[0]) * 256 + static_cast<unsigned char>(header[1]);
}

ByteString EncodeFrame(std::string_view data) {
    ByteString frame;
    frame.reserve(data.size() + 3);
    // High byte first: 300 data bytes give 1 and 44.
    frame += static_cast<char>(data.size() / 256);
    frame += static_cast<char>(data.size() % 256);
    frame += data;
    // The sum covers the data alone, not the length bytes.
    frame += static_cast<char>(ByteSum(data));
    return frame;
}

std::optional<ByteString> DecodeFrame(std::string_view wire, int maxLength) {
    if (wire.size() < 2) return std::nullopt;
    const int length = AnnouncedLength(wire);
    if (length > maxLength) return std::nullopt;
    const auto n = static_cast<std::size_t>(length);
    // Checked before the checksum at index 2 + n is read.
    if (wire.size() < 2 + n + 1) return std::nullopt;
    const std::string_view data = wire.substr(2, n);
    if (static_cast<unsigned char>(wire[2 + n]) != ByteSum(data)) return std::nullopt;
    return ByteString(data);
}

}  // namespace kalix
