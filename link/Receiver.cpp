// TYModemRX: receives one file from the calculator, asking for the 8-bit sum check.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "platform/Clock.h"
#include "support/StringPack.h"
#include "link/Transfer.h"

namespace kalix {

namespace {

constexpr int kReadTimeout = kTransferReadTimeout;
constexpr int kStartByteRetries = 5;  // the sixth useless start byte ends the transfer
constexpr int kFailurePause = 2000;
constexpr int kShortBlock = 128;
constexpr int kLongBlock = 1024;

std::string ErrorCode() {
    return std::to_string(errno);
}

// The mode a new file gets from the user's umask; there is no way to read the umask without
// setting it (which would race with other threads), except through /proc.
mode_t NewFileMode() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0) return 0666 & ~std::stoul(line.substr(6), nullptr, 8);
    }
    return 0644;
}

void WriteAll(int file, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(file, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) RaiseError("Cannot write to file " + ErrorCode());
        data += w;
        n -= static_cast<std::size_t>(w);
    }
}

}  // namespace

TYModemRX::TYModemRX(TPortHandle line, std::string fileName, TProgressEvent onProgress,
                     std::int32_t fileSize)
    : TTransferThread(line, std::move(fileName), std::move(onProgress)), FileSize(fileSize) {
    Start();
}

// Execute uses this object's fields: it must have ended before they go.
TYModemRX::~TYModemRX() {
    Terminate();
    WaitFor();
}

void TYModemRX::Execute() {
    Succeeded = false;
    State s;
    try {
        SetReadTimeouts(Line, kReadTimeout, 0);
        Transfer(s);
    } catch (...) {
        // Each step on its own: a dead line must not keep the others from running.
        try {
            WriteBytes(Line, ByteString(4, CAN));
        } catch (...) {
        }
        if (s.file >= 0) ::close(s.file);
        // Only what this transfer wrote goes; an earlier file of the name stays as it was.
        if (!s.partName.empty()) ::unlink(s.partName.c_str());
        platform::Sleep(kFailurePause);
    }
    try {
        Report("", rkDone, 0, 0);
    } catch (...) {
    }
}

void TYModemRX::Transfer(State& s) {
    // The object is written to a fresh file beside its destination and renamed over it at the
    // end: no partial file is ever seen under the name, and a link planted under the name is
    // replaced, never followed.
    struct stat st {};
    const bool exists = ::lstat(FileName.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        RaiseError("Unable to open file " + FileName + " " + std::to_string(EISDIR));
    std::string part = FileName + ".part-XXXXXX";
    s.file = ::mkostemp(part.data(), O_CLOEXEC);
    if (s.file < 0) RaiseError("Unable to open file " + FileName + " " + ErrorCode());
    s.partName = part;
    const mode_t mode = exists && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : NewFileMode();
    ::fchmod(s.file, mode);

    s.n = 0;
    WriteBytes(Line, ByteString(1, NAK));  // start signal: the 8-bit sum
    for (bool endOfFile = false; !endOfFile;) {
        ++s.n;
        s.retries = 0;
        for (bool accepted = false; !accepted && !endOfFile;) {
            if (Terminated()) RaiseConnectionError();
            ByteString start(1, '\0');
            ReadBytes(Line, start);
            switch (start[0]) {
                case SOH:
                    accepted = ReadBlock(s, kShortBlock);
                    break;
                case STX:
                    accepted = ReadBlock(s, kLongBlock);
                    break;
                case EOT:
                    endOfFile = true;
                    break;
                case CAN:
                    RaiseConnectionError();
                default:
                    Resync(Line, kReadTimeout, 0);
                    WriteBytes(Line, ByteString(1, NAK));
                    if (++s.retries > kStartByteRetries) RaiseConnectionError();
                    break;
            }
        }
    }
    WriteBytes(Line, ByteString(1, ACK));

    // Unsigned on purpose: without a block the start tick is 0 and the rate comes out 0.
    const std::uint32_t seconds = (platform::GetTickCount() - s.startTick) / 1000;
    const std::int64_t rate = s.received / (static_cast<std::int64_t>(seconds) + 1);
    Report(FilePart(FileName) + " Received at " + std::to_string(rate) + " byte/s", rkStatus, 0, 0);
    const int file = s.file;
    s.file = -1;
    if (::close(file) != 0) RaiseError("Cannot write to file " + ErrorCode());
    if (::rename(s.partName.c_str(), FileName.c_str()) != 0)
        RaiseError("Unable to open file " + FileName + " " + ErrorCode());
    s.partName.clear();
    Succeeded = true;
}

bool TYModemRX::ReadBlock(State& s, int length) {
    ByteString buffer(2 + length + 1, '\0');
    if (s.startTick == 0) s.startTick = platform::GetTickCount();
    ReportBlockProgress(
        s.n, FileSize,
        [this](const std::string& text, int kind, int position, int total) {
            Report(text, kind, position, total);
        },
        "Received", s.startTick);

    SetReadTimeouts(Line, TransferReadTimeout(Line, buffer.size()), 0);
    const int got = ReadBytes(Line, buffer);
    SetReadTimeouts(Line, kReadTimeout, 0);
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(buffer[i]); };
    const unsigned number = static_cast<unsigned>(s.n) & 0xFF;
    const std::string_view data(buffer.data() + 2, static_cast<std::size_t>(length));
    const bool good = got == static_cast<int>(buffer.size()) && byte(0) == number &&
                      byte(1) == 255 - number && byte(buffer.size() - 1) == ByteSum(data);
    if (!good) {
        Report(ConnectionError, rkError, 0, 0);
        Resync(Line, kReadTimeout, 0);
        WriteBytes(Line, ByteString(1, NAK));
        return false;
    }
    // Only the announced length is kept: the rest of the last block is fill.
    const std::int64_t keep = std::clamp<std::int64_t>(FileSize - s.received, 0, length);
    WriteAll(s.file, data.data(), static_cast<std::size_t>(keep));
    s.received += length;
    WriteBytes(Line, ByteString(1, ACK));
    return true;
}

}  // namespace kalix
