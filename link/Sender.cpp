// TYModemTX: sends one PC file as 1024-byte blocks, each until it is acknowledged.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/Clock.h"
#include "link/Transfer.h"

namespace kalix {

namespace {

constexpr int kBlockSize = 1024;
constexpr int kReadTimeout = kTransferReadTimeout;
constexpr int kStartSignalRetries = 5;  // the sixth useless byte ends the wait
constexpr int kBlockRetries = 10;       // the eleventh NAK or silence ends the transfer
constexpr int kEotAttempts = 10;
constexpr int kSilencePause = 800;
constexpr int kFailurePause = 2000;

std::string ErrorCode() {
    return std::to_string(errno);
}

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

TYModemTX::TYModemTX(TPortHandle line, std::string fileName, TProgressEvent onProgress)
    : TTransferThread(line, std::move(fileName), std::move(onProgress)) {
    Start();
}

// Execute uses this object's fields: it must have ended before they go.
TYModemTX::~TYModemTX() {
    Terminate();
    WaitFor();
}

void TYModemTX::Execute() {
    Succeeded = false;
    int file = -1;
    try {
        SetReadTimeouts(Line, kReadTimeout, 0);
        Transfer(file);
    } catch (...) {
        std::string text = ConnectionError;
        try {
            throw;
        } catch (const std::exception& e) {
            text = e.what();
        } catch (...) {
        }
        // Each step on its own: a dead line must not keep the others from running.
        try {
            Report(text, rkError, 0, 0);
        } catch (...) {
        }
        try {
            WriteBytes(Line, ByteString(3, CAN));
        } catch (...) {
        }
        if (file >= 0) ::close(file);
        platform::Sleep(kFailurePause);
    }
    try {
        Report("", rkDone, 0, 0);
    } catch (...) {
    }
}

void TYModemTX::Transfer(int& file) {
    Report("Connecting ...", rkStatus, 0, 0);
    const TBlockCheck check = WaitForStartSignal();

    // Opened only now: the receiver's start signal has come.
    file = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) RaiseError("Unable to open file " + FileName + " " + ErrorCode());
    struct stat st {};
    if (::fstat(file, &st) != 0) RaiseError("Cannot read from file " + ErrorCode());
    const std::int64_t length = st.st_size;
    const int total = static_cast<int>(std::min<std::int64_t>(length, INT_MAX));
    const std::uint32_t startTick = platform::GetTickCount();
    Report("Copying " + FileName, rkStatus, 0, 0);

    const TProgressEvent report = [this](const std::string& text, int kind, int position,
                                         int reportTotal) {
        Report(text, kind, position, reportTotal);
    };
    ByteString block(kBlockSize, '\0');
    for (int n = 1; ReadChunk(file, block); ++n) {
        ReportBlockProgress(n, total, report, "Send", startTick);
        SendBlock(BlockFrame(n, block, check));
    }

    const std::uint32_t seconds = (platform::GetTickCount() - startTick) / 1000;
    const std::int64_t rate = length / (static_cast<std::int64_t>(seconds) + 1);
    Report(FilePart(FileName) + " sent at " + std::to_string(rate) + " byte/s", rkStatus, 0, 0);
    SendEndOfFile();
    Succeeded = true;
    ::close(file);
    file = -1;
}

TBlockCheck TYModemTX::WaitForStartSignal() {
    for (int retries = 0;;) {
        ByteString signal(1, '\0');
        ReadBytes(Line, signal);
        switch (signal[0]) {
            case NAK:
                return bcSum;
            case 'C':
                return bcCrc;
            case 'D':
                return bcNibbleCrc;
            case CAN:
                RaiseConnectionError();
            default:
                break;
        }
        if (++retries > kStartSignalRetries) RaiseConnectionError();
        if (Terminated()) RaiseConnectionError();
    }
}

bool TYModemTX::ReadChunk(int file, ByteString& block) {
    std::size_t got = 0;
    while (got < block.size()) {
        const ssize_t r = ::read(file, block.data() + got, block.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) RaiseError("Cannot read from file " + ErrorCode());
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    // The rest of the last block is fill; 0x00, never what the previous block left there.
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(got), block.end(), '\0');
    return got > 0;
}

void TYModemTX::SendBlock(const ByteString& frame) {
    for (int retries = 0;;) {
        WriteBytes(Line, frame);
        ByteString reply(1, '\0');
        SetReadTimeouts(Line, TransferReadTimeout(Line, frame.size()), 0);
        ReadBytes(Line, reply);
        SetReadTimeouts(Line, kReadTimeout, 0);
        if (Terminated()) RaiseConnectionError();
        switch (reply[0]) {
            case ACK:
                return;
            case NAK:
                if (++retries > kBlockRetries) RaiseConnectionError();
                break;
            case '\0':  // nothing came
                if (++retries > kBlockRetries) RaiseConnectionError();
                platform::Sleep(kSilencePause);
                break;
            case CAN:
                RaiseConnectionError();
            default:  // line noise: drain it and send again, without counting
                Resync(Line, kReadTimeout, 0);
                break;
        }
    }
}

void TYModemTX::SendEndOfFile() {
    for (int attempts = 0;;) {
        if (Terminated()) RaiseConnectionError();
        if (++attempts > kEotAttempts) RaiseConnectionError();
        WriteBytes(Line, ByteString(1, EOT));
        ByteString reply(1, '\0');
        ReadBytes(Line, reply);
        if (reply[0] == ACK) return;
    }
}

}  // namespace kalix
