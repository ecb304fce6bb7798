// The frame reader over any bytes: what it takes is a whole frame that encodes back to the
// bytes it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "link/FrameFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 2) return 0;
    // The first two bytes pick the caller's limit, the rest is the line.
    const int maxLength = bytes[0] * 256 + bytes[1];
    const std::string_view wire(reinterpret_cast<const char*>(bytes + 2), size - 2);
    const auto data = kalix::DecodeFrame(wire, maxLength);
    if (!data) return 0;
    if (static_cast<int>(data->size()) > maxLength) std::abort();
    const kalix::ByteString frame = kalix::EncodeFrame(*data);
    if (wire.substr(0, frame.size()) != frame) std::abort();
    return 0;
}
