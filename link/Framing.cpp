// Command letters, argument frames and reply frames.
#include <algorithm>
#include <chrono>
#include <string>

#include "link/Blocks.h"
#include "link/FrameFormat.h"
#include "link/Server.h"
#include "platform/Clock.h"
#include "support/StringPack.h"

namespace kalix {

namespace {

constexpr int kFrameSendings = 5;  // the fifth unacknowledged sending raises
constexpr int kHeaderFailures = 4;
constexpr int kHeaderPerByte = 30;
constexpr int kReadPause = 150;
constexpr int kQuietPass = 350;    // a drain that finds the line quiet at once
constexpr int kDataMargin = 1000;  // beyond the data's own time on the line
constexpr int kDataGap = 500;      // the longest stop inside a frame's data

}  // namespace

// The time n bytes take on the line at its speed, 10 bits each; 9600 bit/s without a speed.
int TXModemServer::WireMs(int bytes) const {
    const int bps =
        PortHandle && PortHandle.BitsPerSecond() > 0 ? PortHandle.BitsPerSecond() : 9600;
    return static_cast<int>((static_cast<long>(bytes) * 10 * 1000 + bps - 1) / bps);
}

namespace {}  // namespace

void TXModemServer::SendCommand(char letter) {
    Operation op(*this);
    Resync(PortHandle, 1000, 30);
    WriteBytes(PortHandle, ByteString(1, letter));
    platform::Sleep(20);
}

void TXModemServer::SendFramed(const ByteString& data) {
    Operation op(*this);
    if (data.size() > kMaxFrameLength)
        RaiseError("A frame holds at most " + std::to_string(kMaxFrameLength) + " bytes, not " +
                   std::to_string(data.size()));
    const ByteString frame = EncodeFrame(data);

    SetReadTimeouts(PortHandle, 1000, 0);
    for (int failures = 0;;) {
        WriteBytes(PortHandle, frame);
        ByteString answer(1, '\0');
        ReadBytes(PortHandle, answer);
        if (answer[0] == ACK) return;
        if (++failures >= kFrameSendings) RaiseConnectionError();
        ReportStatus(ConnectionError);
        Resync(PortHandle, 1000, 0);
    }
}

int TXModemServer::ReplyDeadlineMs(int timeout, int maxLength) const {
    const int attempt = kReadPause + timeout + 2 * kHeaderPerByte + kQuietPass;
    return kHeaderFailures * attempt + kReadPause + WireMs(maxLength + 3) + kDataMargin;
}

// The data and the checksum of a frame whose header announced `length` bytes.
bool TXModemServer::ReadFrameBody(int length, int msLeft, ByteString& data) {
    data.assign(static_cast<std::size_t>(length), '\0');
    // A calculator sends a frame without pauses: the announced bytes' time on the line bounds
    // the read, and a stop in the middle means the length was noise (a stray byte before the
    // header), not a frame still on its way.
    const int bound = std::clamp(WireMs(length) + kDataMargin, 0, std::max(msLeft, 0));
    if (ReadBytes(PortHandle, data, {bound, 0, kDataGap}) != length) return false;
    ByteString check(1, '\0');
    if (ReadBytes(PortHandle, check) != 1) return false;
    // The bytes as they came, judged by the same rule as any frame.
    const ByteString header{static_cast<char>(length / 256), static_cast<char>(length % 256)};
    return DecodeFrame(header + data + check, length).has_value();
}

ByteString TXModemServer::ReadReply(int timeout, int maxLength) {
    Operation op(*this);
    using Clock = std::chrono::steady_clock;
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(ReplyDeadlineMs(timeout, maxLength));
    const auto msLeft = [&] {
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    };
    SetReadTimeouts(PortHandle, timeout, kHeaderPerByte);
    for (int failures = 0;;) {
        ByteString header(2, '\0');
        if (ReadBytes(PortHandle, header) == 2) {
            const int length =
                static_cast<unsigned char>(header[0]) * 256 + static_cast<unsigned char>(header[1]);
            ByteString data;
            if (length <= maxLength && ReadFrameBody(length, msLeft(), data)) {
                WriteBytes(PortHandle, ByteString(1, ACK));
                return data;
            }
        }
        // No header, or a frame that failed: whatever is left of it is drained and the
        // calculator asked to send it again, at most four times in all.
        Resync(PortHandle, timeout, kHeaderPerByte);
        ++failures;
        WriteBytes(PortHandle, ByteString(1, NAK));
        if (failures >= kHeaderFailures || msLeft() <= 0) RaiseConnectionError();
    }
}

}  // namespace kalix
