// Command letters, argument frames and reply frames.
#include <string>

#include "link/Blocks.h"
#include "platform/Clock.h"
#include "link/Server.h"
#include "support/StringPack.h"

namespace kalix {

namespace {

constexpr int kFrameSendings = 5;  // the fifth unacknowledged sending raises
constexpr int kHeaderFailures = 4;

}  // namespace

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
    ByteString frame;
    frame += static_cast<char>(data.size() / 256);
    frame += static_cast<char>(data.size() % 256);
    frame += data;
    frame += static_cast<char>(ByteSum(data));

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

ByteString TXModemServer::ReadReply(int timeout) {
    Operation op(*this);
    SetReadTimeouts(PortHandle, timeout, 30);
    for (int failures = 0;;) {
        ByteString header(2, '\0');
        if (ReadBytes(PortHandle, header) == 2) {
            const int length = static_cast<unsigned char>(header[0]) * 256 +
                               static_cast<unsigned char>(header[1]);
            // No caller expects more; such a frame cannot be taken whole, so it counts as
            // bad at once rather than reading its tail as a checksum.
            if (length > kMaxReplyLength) continue;
            ByteString data(length, '\0');
            if (ReadBytes(PortHandle, data) != length) continue;
            ByteString check(1, '\0');
            if (ReadBytes(PortHandle, check) == 1 &&
                static_cast<unsigned char>(check[0]) == ByteSum(data)) {
                WriteBytes(PortHandle, ByteString(1, ACK));
                return data;
            }
            continue;  // a bad frame is not answered: the calculator's wait runs out first
        }
        Resync(PortHandle, timeout, 30);
        ++failures;
        WriteBytes(PortHandle, ByteString(1, NAK));
        if (failures >= kHeaderFailures) RaiseConnectionError();
    }
}

}  // namespace kalix
