// Command letters, argument frames and reply frames.
#include <algorithm>
#include <chrono>
#include <string>

#include "link/Blocks.h"
#include "link/FrameFormat.h"
#include "link/Server.h"
#include "link/Timing.h"
#include "platform/Clock.h"
#include "support/StringPack.h"

namespace kalix {

namespace {

constexpr int kFrameSendings = 5;  // the fifth unacknowledged sending raises
constexpr int kHeaderFailures = 4;
constexpr int kHeaderPerByte = 30;
using timing::kReadPause;
constexpr int kQuietPass = 350;    // a drain that finds the line quiet at once
constexpr int kDataMargin = 1000;  // how far a frame's data may fall behind the line's speed

}  // namespace

// The time n bytes take on the line at its speed, 10 bits each; 9600 bit/s without a speed.
int TXModemServer::WireMs(int bytes) const {
    const int bps =
        PortHandle && PortHandle.BitsPerSecond() > 0 ? PortHandle.BitsPerSecond() : 9600;
    return static_cast<int>((static_cast<long>(bytes) * 10 * 1000 + bps - 1) / bps);
}

void TXModemServer::SendCommand(char letter) {
    Exchange exchange(*this);
    Resync(PortHandle, 1000, 30);
    WriteBytes(PortHandle, ByteString(1, letter));
    lastLetter_ = letter;
    platform::Sleep(timing::kAfterLetter);
}

bool TXModemServer::SendFramed(const ByteString& data) {
    Exchange exchange(*this);
    if (data.size() > kMaxFrameLength)
        RaiseError("A frame holds at most " + std::to_string(kMaxFrameLength) + " bytes, not " +
                   std::to_string(data.size()));
    const ByteString frame = EncodeFrame(data);

    SetReadTimeouts(PortHandle, 1000, 0);
    for (int failures = 0;;) {
        WriteBytes(PortHandle, frame);
        ByteString answer(1, '\0');
        ReadBytes(PortHandle, answer);
        if (answer[0] == ACK) return true;
        if (answer[0] != NAK && answer[0] != '\0') {
            // Perhaps the ACK, garbled: a calculator that took the frame has gone on, and the
            // frame sent again would reach it in the middle of what follows.
            Resync(PortHandle, 1000, 0);
            return false;
        }
        if (++failures >= kFrameSendings) RaiseConnectionError();
        ReportStatus(ConnectionError);
        if (answer[0] == '\0' && lastLetter_ && heardOnLine_) {
            // Not even a NAK: the calculator did not hear the letter, so it is asked again.
            SendCommand(*lastLetter_);
            SetReadTimeouts(PortHandle, 1000, 0);
        } else {
            Resync(PortHandle, 1000, 0);
        }
    }
}

// The overall deadline is what a genuine reply of maxLength bytes may need: four attempts on a
// silent line and the frame's own time on the line, 80 s for a listing (maxLength 65535) at
// 9600 bit/s. Noise ends far sooner, because the data read follows the bytes that come
// (ReadFrameBody): an attempt at data that stops, or comes at a share r < 1 of the line's speed,
// gives up within 150 ms + kDataMargin / (1 - r) (about 2 s for bursts of 0xFF), and a line
// that never falls quiet ends the drain after it in the connection error within kResyncMaxPasses
// passes (about 7 s). Bursts of 0xFF or frames with wrong sums back to back thus end a listing
// in the connection error in under 10 s at 9600 bit/s. Only noise at the full line speed that
// looks like a long frame to its last byte holds an attempt as long as a genuine frame would.
int TXModemServer::ReplyDeadlineMs(int timeout, int maxLength) const {
    const int attempt = kReadPause + timeout + 2 * kHeaderPerByte + kQuietPass;
    return kHeaderFailures * attempt + kReadPause + WireMs(maxLength + 3) + kDataMargin;
}

// The data and the checksum of a frame whose header announced `length` bytes.
bool TXModemServer::ReadFrameBody(int length, int msLeft, ByteString& data) {
    using platform::Clock;
    const auto start = Clock::now();
    const auto sinceStart = [&] {
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    };
    data.assign(static_cast<std::size_t>(length), '\0');
    // The pause every read pays, so that the calculator waits for its ACK as long as before.
    platform::Sleep(kReadPause);
    // A calculator sends a frame's data without pauses, at the line's speed. The read trusts
    // the bytes that came rather than the announcement: it gives up once those so far are more
    // than kDataMargin behind their own time on the line, so a stop, bursts slower than the line
    // or a length made of noise end it, while a genuine frame of any length reads whole.
    for (int got = 0; got < length;) {
        const int allowed =
            std::min(WireMs(got) + kDataMargin - sinceStart(), msLeft - sinceStart());
        if (allowed <= 0) return false;
        got += ReadOn(PortHandle, data, static_cast<std::size_t>(got), {allowed, 0, 0});
    }
    ByteString check(1, '\0');
    if (ReadBytes(PortHandle, check) != 1) return false;
    // The bytes as they came, judged by the same rule as any frame.
    const ByteString header{static_cast<char>(length / 256), static_cast<char>(length % 256)};
    return DecodeFrame(header + data + check, length).has_value();
}

ByteString TXModemServer::ReadReply(int timeout, int maxLength) {
    Exchange exchange(*this);
    using platform::Clock;
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(ReplyDeadlineMs(timeout, maxLength));
    const auto msLeft = [&] {
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    };
    SetReadTimeouts(PortHandle, timeout, kHeaderPerByte);
    for (int failures = 0;;) {
        ByteString header(2, '\0');
        const int got = ReadBytes(PortHandle, header);
        if (got == 2) {
            const int length =
                static_cast<unsigned char>(header[0]) * 256 + static_cast<unsigned char>(header[1]);
            ByteString data;
            if (length <= maxLength && ReadFrameBody(length, msLeft(), data)) {
                WriteBytes(PortHandle, ByteString(1, ACK));
                return data;
            }
        }
        // No header, or a frame that failed: whatever is left of it is drained and the
        // calculator asked to send it again, at most four times in all. Nothing at all the first
        // time: the calculator did not hear the letter, and is asked again.
        ++failures;
        if (got == 0 && failures == 1 && lastLetter_ && heardOnLine_) {
            SendCommand(*lastLetter_);
            SetReadTimeouts(PortHandle, timeout, kHeaderPerByte);
            continue;
        }
        Resync(PortHandle, timeout, kHeaderPerByte);
        WriteBytes(PortHandle, ByteString(1, NAK));
        if (failures >= kHeaderFailures || msLeft() <= 0) RaiseConnectionError();
    }
}

}  // namespace kalix
