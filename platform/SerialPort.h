#pragma once
// A serial line opened raw 8N1 with the read and write contract of a Win32 COM port:
// a read of n bytes gives up after constant + perByte * n ms and a short read is no failure;
// a write of n bytes is bounded by 100 + 10 * n ms.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace platform {

// Why a port could not be opened, where the system tells: each asks the user for something
// different.
enum class OpenProblem { Other, NoSuchPort, AccessDenied, Busy, NotASerialLine };

// The one error of the line: every failed system call on it ends here.
class SerialError : public std::runtime_error {
  public:
    SerialError(const std::string& what, int code, OpenProblem problem = OpenProblem::Other)
        : std::runtime_error(what), code_(code), problem_(problem) {}
    int Code() const { return code_; }  // errno, or the Win32 error code
    // The device is gone (unplugged, hung up): no later call on this descriptor can succeed.
    bool LineLost() const;
    // Set by Open only.
    OpenProblem Problem() const { return problem_; }

  private:
    int code_;
    OpenProblem problem_;
};

struct ReadTimeouts {
    int constantMs = 0;
    int perByteMs = 0;
    // Once a byte has come, the read also ends when no further byte comes for this long; 0 for
    // no such limit.
    int intervalMs = 0;
};

// Owns an open line; an empty port (default-constructed or moved from) is no line.
class SerialPort {
  public:
    SerialPort() = default;
    // Raises SerialError with its OpenProblem when the device cannot be opened or configured.
    // The port is held exclusively: a second opener, in this program or another, is refused as
    // busy.
    static SerialPort Open(const std::string& path, int bitsPerSecond);
    SerialPort(SerialPort&& other) noexcept;
    SerialPort& operator=(SerialPort&& other) noexcept;
    ~SerialPort();

    bool IsOpen() const { return fd_ >= 0; }
    explicit operator bool() const { return IsOpen(); }
    // Leaves the port empty whatever happens; raises SerialError when the line could not be
    // released cleanly.
    void Close();

    // The time-outs of the reads that bring none of their own.
    void SetReadTimeouts(ReadTimeouts timeouts) { readTimeouts_ = timeouts; }
    std::size_t Read(std::uint8_t* data, std::size_t n) { return Read(data, n, readTimeouts_); }
    std::size_t Read(std::uint8_t* data, std::size_t n, ReadTimeouts timeouts);
    void Write(const std::uint8_t* data, std::size_t n);
    void PurgeInput();

    // A call on the line failed because the device is gone; the port stays open until closed.
    bool Lost() const { return lost_; }

    const std::string& Path() const { return path_; }
    int BitsPerSecond() const { return bitsPerSecond_; }

  private:
    SerialPort(int fd, std::string path, int bitsPerSecond)
        : fd_(fd), path_(std::move(path)), bitsPerSecond_(bitsPerSecond) {}
    // Runs a call on the line and remembers a failure that means the device is gone.
    template <class Call>
    auto NotingLoss(Call call) {
        try {
            return call();
        } catch (const SerialError& e) {
            if (e.LineLost()) lost_ = true;
            throw;
        }
    }
    std::size_t ReadUnguarded(std::uint8_t* data, std::size_t n, ReadTimeouts timeouts);
    void WriteUnguarded(const std::uint8_t* data, std::size_t n);
    int fd_ = -1;
    std::string path_;
    int bitsPerSecond_ = 0;
    ReadTimeouts readTimeouts_;
    bool lost_ = false;
};

// Puts a descriptor of a terminal into the raw mode the protocol needs (all 256 byte values
// pass). Shared with the virtual calculator's end of a pseudo-terminal.
void MakeRaw(int fd, int bitsPerSecond);

}  // namespace platform
