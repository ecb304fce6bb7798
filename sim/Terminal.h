#pragma once
// The calculator's end of a pseudo-terminal: raw on both ends, the slave kept open so the
// master never sees a hang-up while the PC closes and reopens the line, writes paced like a
// serial line, and reads that tell whether a byte came after a quiet spell.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/Clock.h"
#include "sim/LineNoise.h"

namespace sim {

// The link's clock: the calculator keeps its pauses and its pace on the PC's time.
using Clock = platform::Clock;
using Ms = std::chrono::milliseconds;

// Thrown out of any wait once Stop() was called; ends the server thread.
struct Stopped {};

struct Received {
    std::uint8_t byte;
    bool afterQuiet;  // nothing had arrived for at least the quiet time before it
};

class Terminal {
  public:
    // `noise` spoils every byte in both directions, behind the pacing: a lost byte still took
    // its time on the line.
    explicit Terminal(int bitRate, const NoiseOptions& noise = {});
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

    void SleepUntil(Clock::time_point end);  // interruptible by Stop()

    // Closes the terminal for good, as when the cable is pulled: the PC's end fails from now
    // on. Every later wait throws Stopped.
    void HangUp();
    // Grows each time the PC closes the line.
    int PcCloses() const { return pcCloses_; }
    // Every byte the PC has sent so far, read or still waiting in the terminal.
    std::uint64_t BytesReceived() const;

  private:
    // The arrival side runs on a thread of its own, so that a byte's arrival time is when it
    // came and not when the calculator got round to reading: the quiet spell before a command
    // letter must hold however busy the calculator's thread is, also on a sped-up clock.
    void Receive();
    bool WaitForInput();                            // false once stopped
    bool AwaitPending(Clock::time_point deadline);  // false on time-out
    bool WaitFor(short events, Clock::time_point deadline);
    void WriteNow(const char* data, std::size_t n);
    void ReleaseExclusive();  // after the PC closed the line
    void StopReceiving();

    int master_ = -1;
    int slave_ = -1;
    int wake_ = -1;    // eventfd
    int closes_ = -1;  // inotify: the PC closing the line
    std::string path_;
    Clock::duration byteTime_{};
    Clock::time_point lineFreeAt_{};  // our side's sending is done
    std::size_t readChunk_ = 1;
    std::atomic<bool> stopped_{false};
    LineNoise toPc_;    // the server thread's, in Write
    LineNoise fromPc_;  // the receiving thread's

    // The receiving thread's own: when the PC's last byte taken has fully arrived, and when the
    // byte before it came.
    Clock::time_point inLineFreeAt_{};
    Clock::time_point lastArrival_;

    mutable std::mutex readMutex_;  // a read and its count are one step for BytesReceived
    std::uint64_t received_ = 0;
    std::atomic<int> pcCloses_{0};

    std::mutex pendingMutex_;
    std::condition_variable arrived_;
    std::deque<Received> pending_;  // taken, not yet read by the calculator
    std::thread receiver_;
};

}  // namespace sim
