/*
 * Does the arithmetic around a block transfer: building and verifying check fields, sizing read
 * time-outs and wording progress. A received block is verified by recomputing its field with the
 * function that builds one, so a change of byte order there affects both. Nothing is kept between
 * calls.
 */
#include "link/Blocks.h"

#include <algorithm>

#include "platform/Clock.h"
#include "support/StringPack.h"
#include "support/Utils.h"

namespace kalix {

void ReportBlockProgress(int n, int total, const TProgressEvent& callback,
                         const std::string& operation, std::uint32_t startTick) {
    if (total <= 0) return;
    // Block n counts as not yet done, so the first report shows 0 bytes. 64 bits keep the products
    // from overflowing an int.
    const std::int64_t done = static_cast<std::int64_t>(n - 1) * kBlockSize;
    const std::int64_t percent = static_cast<std::int64_t>(n - 1) * kBlockSize * 100 / total;
    const std::uint32_t elapsedSeconds = (platform::GetTickCount() - startTick) / 1000;
    // The added second avoids dividing by zero during the first second.
    const std::int64_t rate = done / (static_cast<std::int64_t>(elapsedSeconds) + 1);
    const std::string text = operation + " Packet " + std::to_string(n) + "\r\n" +
                             std::to_string(done) + "/" + std::to_string(total) + " bytes\r\n(" +
                             std::to_string(percent) + "%)\r\n" + std::to_string(rate) + " byte/s";
    if (callback) callback(text, rkProgress, static_cast<int>(done), total);
}

ByteString Int32ToBytes(std::uint32_t value) {
    ByteString s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return s;
}

ByteString BlockCheckField(TBlockCheck check, const ByteString& data) {
    switch (check) {
        case bcSum:
            return ByteString(1, static_cast<char>(ByteSum(data)));
        case bcCrc:
            return Int32ToBytes(CrcArc16(0, data) & 0xFFFF).substr(0, 2);
        case bcNibbleCrc: {
            // High byte first, unlike bcCrc: low bits 0x1234 become 12 34 here, 34 12 there.
            ByteString field = Int32ToBytes(NibbleCRC(data)).substr(0, 2);
            std::swap(field[0], field[1]);
            return field;
        }
    }
    return {};
}

std::size_t CheckFieldLength(TBlockCheck check) {
    return check == bcSum ? 1 : 2;
}

std::optional<unsigned> IntactBlockNumber(std::string_view buffer, int length, TBlockCheck check) {
    const std::size_t checkLength = CheckFieldLength(check);
    // The sign is tested before the cast, which would make a negative length huge. Surplus bytes
    // are refused like missing ones.
    if (length < 0 || buffer.size() != 2 + static_cast<std::size_t>(length) + checkLength)
        return std::nullopt;
    const auto number = static_cast<unsigned char>(buffer[0]);
    if (number + static_cast<unsigned char>(buffer[1]) != 255) return std::nullopt;
    const ByteString data(buffer.substr(2, static_cast<std::size_t>(length)));
    if (buffer.substr(2 + data.size()) != BlockCheckField(check, data)) return std::nullopt;
    return number;
}

int TransferReadTimeout(const TPortHandle& line, std::size_t blockBytes) {
    constexpr int kMarginMs = 500;
    const int bps = line ? line.BitsPerSecond() : 0;
    if (bps <= 0) return kTransferReadTimeout;
    // Ten line bits per byte, rounded up: 1027 bytes at 2400 bit/s give 4280 ms, 4780 with the
    // margin; at 9600 the sum is 1570, so the 2000 ms minimum holds.
    const long onLine = (static_cast<long>(blockBytes) * 10 * 1000 + bps - 1) / bps;
    return static_cast<int>(std::max<long>(kTransferReadTimeout, onLine + kMarginMs));
}

std::string FilePart(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace kalix
