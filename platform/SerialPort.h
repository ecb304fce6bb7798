#pragma once
// A serial line opened raw 8N1 with the read and write contract of a Win32 COM port:
// a read of n bytes gives up after constant + perByte * n ms and a short read is no failure;
// a write of n bytes is bounded by 100 + 10 * n ms.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace platform {

class SerialError : public std::runtime_error {
public:
    SerialError(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
    int Code() const { return code_; }  // errno

private:
    int code_;
};

class SerialPort {
public:
    // Raises SerialError when the device cannot be opened or configured.
    static std::unique_ptr<SerialPort> Open(const std::string& path, int bitsPerSecond);
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    void SetReadTimeouts(int constantMs, int perByteMs);
    std::size_t Read(std::uint8_t* data, std::size_t n);
    void Write(const std::uint8_t* data, std::size_t n);
    void PurgeInput();

    const std::string& Path() const { return path_; }
    int BitsPerSecond() const { return bitsPerSecond_; }

private:
    SerialPort(int fd, std::string path, int bitsPerSecond)
        : fd_(fd), path_(std::move(path)), bitsPerSecond_(bitsPerSecond) {}
    int fd_;
    std::string path_;
    int bitsPerSecond_;
    int readConstantMs_ = 0;
    int readPerByteMs_ = 0;
};

// Puts a descriptor of a terminal into the raw mode the protocol needs (all 256 byte values
// pass). Shared with the virtual calculator's end of a pseudo-terminal.
void MakeRaw(int fd, int bitsPerSecond);

}  // namespace platform
