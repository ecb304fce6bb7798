// TFileReceiver: receives one file from the calculator, asking for its CRC or the 8-bit sum.
#include <algorithm>

#include "link/Transfer.h"
#include "platform/Clock.h"
#include "support/StringPack.h"

namespace kalix {

namespace {

constexpr int kStartByteRetries = 5;  // the sixth useless start byte ends the transfer
constexpr int kCans = 4;
// A sender that speaks the CRC starts its first block at once; one that does not ignores the
// 'C', and this is what finding that out costs. It is asked twice, so that a 'C' the line lost
// does not cost the CRC for the rest of the line.
constexpr int kCrcAnswerWait = 1000;
constexpr int kCrcAsks = 2;

// What a sender puts after the end of a file in its last block: 0x00, or the 0x1A of the
// oldest senders.
bool IsFill(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0' || c == '\x1A'; });
}

}  // namespace

TFileReceiver::TFileReceiver(TPortHandle& line, std::string fileName, TTransferWatch watch,
                             std::int32_t fileSize, TBlockCheck ask,
                             std::optional<platform::ReplacementFile> file)
    : TTransfer(line, std::move(fileName), std::move(watch),
                {.cans = kCans, .reportsConnectionError = false}),
      FileSize(fileSize),
      ask_(ask == bcCrc ? bcCrc : bcSum),
      file_(std::move(file)) {}

std::optional<char> TFileReceiver::StartSignal(State& s) {
    s.check = ask_;
    if (ask_ == bcSum) {
        WriteBytes(Line, ByteString(1, kStartSum));
        return std::nullopt;
    }
    for (int ask = 0; ask < kCrcAsks; ++ask) {
        WriteBytes(Line, ByteString(1, kStartCrc));
        ByteString first(1, '\0');
        if (ReadBytes(Line, first, {kCrcAnswerWait, 0}) == 1) return first[0];
    }
    s.check = bcSum;
    WriteBytes(Line, ByteString(1, kStartSum));
    return std::nullopt;
}

void TFileReceiver::Transfer() {
    State s{.file = file_ ? std::move(*file_) : platform::ReplacementFile::Create(FileName)};
    file_.reset();
    std::optional<char> pending = StartSignal(s);
    for (bool endOfFile = false; !endOfFile;) {
        ++s.n;
        s.retries = 0;
        s.attempts = 0;
        for (bool accepted = false; !accepted && !endOfFile;) {
            if (StopRequested()) RaiseConnectionError();
            ByteString start(1, '\0');
            if (pending)
                start[0] = *std::exchange(pending, std::nullopt);
            else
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

bool TFileReceiver::SpeaksOnlySum(const State& s, std::string_view got, int length) const {
    return s.check == bcCrc && !senderCheck_ && s.n == 1 &&
           IntactBlockNumber(got, length, bcSum) == 1u;
}

bool TFileReceiver::ReadBlock(State& s, int length) {
    ByteString buffer(2 + static_cast<std::size_t>(length) + CheckFieldLength(s.check), '\0');
    if (s.attempts++ > 0) ++Counts.blocksSentAgain;
    if (s.startTick == 0) s.startTick = platform::GetTickCount();
    ReportBlock(s.n, FileSize, "Received", s.startTick);

    // The whole block must arrive within one read, however long it takes to cross the line.
    const int got = ReadBytes(Line, buffer, {TransferReadTimeout(Line, buffer.size()), 0});
    const std::string_view arrived =
        std::string_view(buffer).substr(0, static_cast<std::size_t>(got));
    const std::optional<unsigned> number = IntactBlockNumber(arrived, length, s.check);
    const unsigned expected = static_cast<unsigned>(s.n) & 0xFF;
    if (number == expected) {
        senderCheck_ = s.check;
        Keep(s, std::string_view(buffer.data() + 2, static_cast<std::size_t>(length)));
        s.received += length;
        ++Counts.blocks;
        WriteBytes(Line, ByteString(1, ACK));
        return true;
    }
    if (s.n > 1 && number == ((expected + 255) & 0xFF)) {
        // Our ACK of the previous block was lost and the sender repeats it: it is kept already,
        // so it is acknowledged and not written again.
        --s.attempts;
        ++Counts.blocksSentAgain;
        WriteBytes(Line, ByteString(1, ACK));
        return false;
    }
    if (SpeaksOnlySum(s, arrived, length)) {
        // Its next sending is read as what it is; this one, read as something else, is not
        // trusted.
        --s.attempts;
        s.check = bcSum;
        Resync(Line, kTransferReadTimeout, 0);
        WriteBytes(Line, ByteString(1, NAK));
        return false;
    }
    Report(ConnectionError, rkError, 0, 0);
    Resync(Line, kTransferReadTimeout, 0);
    WriteBytes(Line, ByteString(1, NAK));
    ++Counts.naks;
    return false;
}

}  // namespace kalix
