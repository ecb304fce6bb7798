// The block reader's check over any bytes: a block it takes has the expected number, its
// complement and the sum of its data, and is of the expected size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "link/Blocks.h"
#include "support/StringPack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 3) return 0;
    // First bytes: the expected block number and the block size; the rest is the line.
    const int n = bytes[0] * 256 + bytes[1];
    const int length = (bytes[2] & 1) ? 1024 : 128;
    const std::string_view buffer(reinterpret_cast<const char*>(bytes + 3), size - 3);
    if (!kalix::IsGoodSumBlock(buffer, n, length)) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(buffer[i]); };
    if (buffer.size() != static_cast<std::size_t>(length) + 3) std::abort();
    if (byte(0) != (n & 0xFF) || byte(0) + byte(1) != 255) std::abort();
    if (byte(buffer.size() - 1) != ByteSum(buffer.substr(2, length))) std::abort();
    return 0;
}
