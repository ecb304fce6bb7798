#pragma once
// The calculator's end of a pseudo-terminal: raw on both ends, the slave kept open so the
// master never sees a hang-up while the PC closes and reopens the line, writes paced like a
// serial line, and reads that tell whether a byte came after a quiet spell.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>

namespace sim {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// Thrown out of any wait once Stop() was called; ends the server thread.
struct Stopped {};

struct Received {
    std::uint8_t byte;
    bool afterQuiet;  // nothing had arrived for at least the quiet time before it
};

class Terminal {
  public:
    explicit Terminal(int bitRate);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    const std::string& Path() const { return path_; }
    void Stop();  // thread-safe: wakes every wait

    // The next byte, or nothing when the deadline passes first.
    std::optional<Received> ReadByte(Clock::time_point deadline);
    // Up to n bytes; gives up when no byte comes for `gap`.
    std::string ReadBytes(std::size_t n, Ms gap);
    // Discards input until nothing came for `quiet`, or `limit` passed.
    void Drain(Ms quiet, Ms limit);
    // Paced at 10 bits per byte when a bit rate is set: the call returns when the last byte has
    // reached the other end. Bytes nobody reads for a long while are dropped, like a line.
    void Write(const std::string& bytes);

    void Sleep(Ms time);  // interruptible by Stop()

    // Closes the terminal for good, as when the cable is pulled: the PC's end fails from now
    // on. Every later wait throws Stopped.
    void HangUp();
    // Grows each time the PC closes the line.
    int PcCloses() const { return pcCloses_; }
    // Every byte the PC has sent so far; thread-safe.
    std::uint64_t BytesReceived() const { return bytesReceived_; }

  private:
    bool Fill(Clock::time_point deadline);  // reads what is there into pending_; false on time-out
    bool WaitFor(short events, Clock::time_point deadline);
    void WriteNow(const char* data, std::size_t n);
    void ReleaseExclusive();  // after the PC closed the line

    int master_ = -1;
    int slave_ = -1;
    int wake_ = -1;    // eventfd
    int closes_ = -1;  // inotify: the PC closing the line
    std::string path_;
    Clock::duration byteTime_{};
    Clock::time_point lineFreeAt_{};    // our side's sending is done
    Clock::time_point inLineFreeAt_{};  // the PC's last byte taken has fully arrived
    std::size_t readChunk_ = 1;
    std::deque<Received> pending_;
    Clock::time_point lastArrival_;
    std::atomic<bool> stopped_{false};
    std::atomic<std::uint64_t> bytesReceived_{0};
    int pcCloses_ = 0;
};

}  // namespace sim
