// TFileReceiver: receives one file from the calculator, asking for the 8-bit sum check.
#include <algorithm>

#include "link/Transfer.h"
#include "platform/Clock.h"
#include "support/StringPack.h"

namespace kalix {

namespace {

constexpr int kStartByteRetries = 5;  // the sixth useless start byte ends the transfer
constexpr int kCans = 4;

// What a sender puts after the end of a file in its last block: 0x00, or the 0x1A of the
// oldest senders.
bool IsFill(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0' || c == '\x1A'; });
}

}  // namespace

TFileReceiver::TFileReceiver(TPortHandle& line, std::string fileName, TTransferWatch watch,
                             std::int32_t fileSize, std::optional<platform::ReplacementFile> file)
    : TTransfer(line, std::move(fileName), std::move(watch),
                {.cans = kCans, .reportsConnectionError = false}),
      FileSize(fileSize),
      file_(std::move(file)) {}

void TFileReceiver::Transfer() {
    State s{.file = file_ ? std::move(*file_) : platform::ReplacementFile::Create(FileName)};
    file_.reset();
    WriteBytes(Line, ByteString(1, kStartSum));
    for (bool endOfFile = false; !endOfFile;) {
        ++s.n;
        s.retries = 0;
        s.attempts = 0;
        for (bool accepted = false; !accepted && !endOfFile;) {
            if (StopRequested()) RaiseConnectionError();
            ByteString start(1, '\0');
            ReadBytes(Line, start);
            switch (start[0]) {
                case SOH:
                    accepted = ReadBlock(s, kShortBlockSize);
                    break;
                case STX:
                    accepted = ReadBlock(s, kBlockSize);
                    break;
                case EOT:
                    endOfFile = true;
                    break;
                case CAN:
                    RaiseConnectionError();
                default:
                    Resync(Line, kTransferReadTimeout, 0);
                    WriteBytes(Line, ByteString(1, NAK));
                    ++Counts.naks;
                    if (++s.retries > kStartByteRetries) RaiseConnectionError();
                    break;
            }
        }
    }
    CheckWhole(s);
    // The file takes its place before the end is acknowledged: a file that cannot be put in
    // place is a failure the calculator hears of through the CANs, not after an ACK.
    s.file.Commit();
    WriteBytes(Line, ByteString(1, ACK));

    ReportRate("Received", s.received, s.startTick);
}

void TFileReceiver::CheckWhole(const State& s) const {
    // No block at all is how the calculator sends an empty object.
    if (s.received == 0 || s.received >= FileSize) return;
    throw SizeNotAsAsked(false, "The transfer was cut short: " + std::to_string(s.received) +
                                    " of " + std::to_string(FileSize) + " bytes arrived");
}

void TFileReceiver::Keep(State& s, std::string_view data) const {
    // Only the announced length is kept, and what lies beyond it must be the last block's fill:
    // anything more is an object that changed since it was listed, never cut to the old size.
    // Stopping at the first such block bounds what a calculator that never ends can send.
    const std::int64_t keep =
        std::clamp<std::int64_t>(FileSize - s.received, 0, static_cast<std::int64_t>(data.size()));
    const std::string_view beyond = data.substr(static_cast<std::size_t>(keep));
    const bool wholeBlockBeyond = s.received >= FileSize;
    if (wholeBlockBeyond || !IsFill(beyond))
        throw SizeNotAsAsked(true, "The calculator sent more than the " + std::to_string(FileSize) +
                                       " bytes asked for");
    s.file.Write(data.data(), static_cast<std::size_t>(keep));
}

bool TFileReceiver::ReadBlock(State& s, int length) {
    ByteString buffer(2 + length + 1, '\0');
    if (s.attempts++ > 0) ++Counts.blocksSentAgain;
    if (s.startTick == 0) s.startTick = platform::GetTickCount();
    ReportBlock(s.n, FileSize, "Received", s.startTick);

    // The whole block must arrive within one read, however long it takes to cross the line.
    const int got = ReadBytes(Line, buffer, {TransferReadTimeout(Line, buffer.size()), 0});
    const std::string_view data(buffer.data() + 2, static_cast<std::size_t>(length));
    if (!IsGoodSumBlock(std::string_view(buffer).substr(0, static_cast<std::size_t>(got)), s.n,
                        length)) {
        Report(ConnectionError, rkError, 0, 0);
        Resync(Line, kTransferReadTimeout, 0);
        WriteBytes(Line, ByteString(1, NAK));
        ++Counts.naks;
        return false;
    }
    Keep(s, data);
    s.received += length;
    WriteBytes(Line, ByteString(1, ACK));
    return true;
}

}  // namespace kalix
