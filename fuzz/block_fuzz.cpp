// The block reader's check over any bytes: a block it takes is of the expected size, its
// number's complement follows it and its check field is that of its data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "link/Blocks.h"
#include "support/StringPack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 1) return 0;
    // The first byte: the block size and the check kind; the rest is the line.
    const int length = (bytes[0] & 1) ? 1024 : 128;
    const kalix::TBlockCheck check = (bytes[0] & 2) ? kalix::bcCrc : kalix::bcSum;
    const std::string_view buffer(reinterpret_cast<const char*>(bytes + 1), size - 1);
    const auto number = kalix::IntactBlockNumber(buffer, length, check);
    if (!number) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(buffer[i]); };
    const std::size_t checkLength = check == kalix::bcSum ? 1 : 2;
    if (buffer.size() != static_cast<std::size_t>(length) + 2 + checkLength) std::abort();
    if (*number != byte(0) || byte(0) + byte(1) != 255) std::abort();
    const std::string data(buffer.substr(2, static_cast<std::size_t>(length)));
    if (check == kalix::bcSum && byte(buffer.size() - 1) != ByteSum(data)) std::abort();
    if (check == kalix::bcCrc) {
        const unsigned crc = CrcArc16(0, data) & 0xFFFF;
        if (byte(length + 2) != (crc & 0xFF) || byte(length + 3) != (crc >> 8)) std::abort();
    }
    return 0;
}
