// What the serial line's handle does alike on every system: it moves, never copies, and
// closes what it holds when it goes; reads and writes note a device that is gone.
#include <utility>

#include "platform/SerialPort.h"

namespace platform {

SerialPort::SerialPort(SerialPort&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      bitsPerSecond_(other.bitsPerSecond_),
      readTimeouts_(other.readTimeouts_),
      lost_(std::exchange(other.lost_, false)) {}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
    if (this != &other) {
        SerialPort old(std::move(*this));  // closed at the end of this scope
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        bitsPerSecond_ = other.bitsPerSecond_;
        readTimeouts_ = other.readTimeouts_;
        lost_ = std::exchange(other.lost_, false);
    }
    return *this;
}

SerialPort::~SerialPort() {
    try {
        Close();
    } catch (const SerialError&) {
        // The line is released all the same; a line going away has no one to tell.
    }
}

std::size_t SerialPort::Read(std::uint8_t* data, std::size_t n, ReadTimeouts timeouts) {
    return NotingLoss([&] { return ReadUnguarded(data, n, timeouts); });
}

void SerialPort::Write(const std::uint8_t* data, std::size_t n) {
    NotingLoss([&] {
        WriteUnguarded(data, n);
        return 0;
    });
}

}  // namespace platform
