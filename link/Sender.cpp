// TFileSender: sends one PC file as 1024-byte blocks, each until it is acknowledged.
#include <algorithm>
#include <climits>

#include "link/Transfer.h"
#include "platform/Clock.h"

namespace kalix {

namespace {

constexpr int kStartSignalRetries = 5;  // the sixth useless byte ends the wait
constexpr int kBlockRetries = 10;       // the eleventh NAK or silence ends the transfer
constexpr int kEotAttempts = 10;
// Two silences after an end of file: the receiver has left the transfer, so its answer to the
// first was lost, or it never hears us again.
constexpr int kEotSilences = 2;
constexpr int kCans = 3;
// A receiver that misses a byte of a block waits this long for it, then for the line to fall
// quiet, before it NAKs; the sender's wait for an answer outlasts that.
constexpr int kReceiverByteWait = 2000;
constexpr int kReceiverQuiet = 100;

}  // namespace

ByteString BlockFrame(int n, const ByteString& data, TBlockCheck check) {
    ByteString frame;
    frame.reserve(3 + data.size() + 2);
    frame += STX;
    frame += static_cast<char>(n & 0xFF);
    frame += static_cast<char>(255 - (n & 0xFF));
    frame += data;
    frame += BlockCheckField(check, data);
    return frame;
}

TFileSender::TFileSender(TPortHandle& line, std::string fileName, platform::FileSnapshot file,
                         TTransferWatch watch)
    : TTransfer(line, std::move(fileName), std::move(watch),
                {.cans = kCans, .reportsConnectionError = true}),
      file_(std::move(file)) {}

void TFileSender::Transfer() {
    Report("Connecting ...", rkStatus, 0, 0);
    const TBlockCheck check = WaitForStartSignal();
    check_ = check;

    // The bytes were read as the put began; a file that could not be read fails only now,
    // once the receiver's start signal has come.
    const ByteString& bytes = file_.Bytes();
    const auto length = static_cast<std::int64_t>(bytes.size());
    const int total = static_cast<int>(std::min<std::int64_t>(length, INT_MAX));
    const std::uint32_t startTick = platform::GetTickCount();
    Report("Copying " + FileName, rkStatus, 0, 0);

    ByteString block(kBlockSize, '\0');
    for (int n = 1; ReadChunk(bytes, static_cast<std::size_t>(n - 1) * kBlockSize, block); ++n) {
        ReportBlock(n, total, "Send", startTick);
        SendBlock(BlockFrame(n, block, check));
    }

    ReportRate("sent", length, startTick);
    endUnconfirmed_ = !SendEndOfFile();
}

TBlockCheck TFileSender::WaitForStartSignal() {
    for (int retries = 0;;) {
        ByteString signal(1, '\0');
        ReadBytes(Line, signal);
        switch (signal[0]) {
            case kStartSum:
                return bcSum;
            case kStartCrc:
                return bcCrc;
            case kStartNibbleCrc:
                return bcNibbleCrc;
            case CAN:
                RaiseConnectionError();
            default:
                break;
        }
        if (++retries > kStartSignalRetries) RaiseConnectionError();
        if (StopRequested()) RaiseConnectionError();
    }
}

bool TFileSender::ReadChunk(const ByteString& bytes, std::size_t offset, ByteString& block) {
    const std::size_t got =
        offset < bytes.size() ? bytes.copy(block.data(), block.size(), offset) : 0;
    // The rest of the last block is fill; 0x00, never what the previous block left there.
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(got), block.end(), '\0');
    return got > 0;
}

void TFileSender::SendBlock(const ByteString& frame) {
    // The answer cannot come before the block has crossed the line and the receiver has given
    // up waiting for a byte the line lost.
    const TReadTimeouts answerTimeouts{
        TransferReadTimeout(Line, frame.size()) + kReceiverByteWait + kReceiverQuiet, 0};
    for (int retries = 0, sendings = 0;; ++sendings) {
        if (sendings > 0) ++Counts.blocksSentAgain;
        WriteBytes(Line, frame);
        ByteString reply(1, '\0');
        ReadBytes(Line, reply, answerTimeouts);
        if (StopRequested()) RaiseConnectionError();
        switch (reply[0]) {
            case ACK:
                ++Counts.blocks;
                return;
            case NAK:
                ++Counts.naks;
                if (++retries > kBlockRetries) RaiseConnectionError();
                break;
            case '\0':  // nothing came: what comes late is drained, not taken for the next answer
                if (++retries > kBlockRetries) RaiseConnectionError();
                Resync(Line, kTransferReadTimeout, 0);
                break;
            case CAN:
                RaiseConnectionError();
            default:  // line noise: drain it and send again, without counting
                Resync(Line, kTransferReadTimeout, 0);
                break;
        }
    }
}

bool TFileSender::SendEndOfFile() {
    for (int attempts = 0, silences = 0;;) {
        if (StopRequested()) RaiseConnectionError();
        if (++attempts > kEotAttempts) RaiseConnectionError();
        WriteBytes(Line, ByteString(1, EOT));
        ByteString reply(1, '\0');
        ReadBytes(Line, reply);
        if (reply[0] == ACK) return true;
        if (reply[0] == '\0') {
            if (++silences >= kEotSilences) return false;
        } else if (reply[0] != NAK) {
            // A garbled answer, perhaps the ACK: what else came goes before the next end.
            Resync(Line, kTransferReadTimeout, 0);
        }
    }
}

}  // namespace kalix
