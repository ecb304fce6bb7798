#pragma once
// A tiny PC end of the line for the virtual calculator's tests: raw bytes only, with the
// pauses the protocol's PC side keeps, so each test reads like the exchange on the wire. Its
// times are the link's clock's, as the calculator's are.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/Clock.h"
#include "platform/Poll.h"
#include "platform/SerialPort.h"

namespace simtest {

using namespace std::chrono_literals;
using Clock = platform::Clock;

constexpr char SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18;

inline std::uint8_t Sum8(const std::string& data) {
    unsigned sum = 0;
    for (unsigned char c : data) sum += c;
    return static_cast<std::uint8_t>(sum);
}

// Bit by bit, independent of the table-driven routines the product uses.
inline std::uint16_t Crc16Reflected(const std::string& data, std::uint16_t polynomial) {
    std::uint16_t crc = 0;
    for (unsigned char c : data) {
        crc ^= c;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ polynomial : crc >> 1;
    }
    return crc;
}
inline std::uint16_t CrcArc(const std::string& data) {
    return Crc16Reflected(data, 0xA001);
}
inline std::uint16_t CrcKermit(const std::string& data) {
    return Crc16Reflected(data, 0x8408);
}

inline std::string Frame(const std::string& data) {
    std::string f = {static_cast<char>(data.size() >> 8), static_cast<char>(data.size() & 0xFF)};
    return f + data + static_cast<char>(Sum8(data));
}

class PcDriver {
  public:
    explicit PcDriver(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) throw std::runtime_error("cannot open " + path);
        platform::MakeRaw(fd_, 9600);
    }
    ~PcDriver() { ::close(fd_); }

    // Like the PC: quiet on our side first, then the letter, then a short pause.
    void Letter(char letter) {
        Clock::SleepFor(250ms);
        Write(std::string(1, letter));
        Clock::SleepFor(20ms);
    }

    void Write(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t w = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (w > 0)
                done += static_cast<std::size_t>(w);
            else
                ::poll(nullptr, 0, 1);
        }
    }

    // Up to n bytes within the time; fewer when it runs out.
    std::string Read(std::size_t n, std::chrono::milliseconds time = 3000ms) {
        const auto deadline = Clock::now() + time;
        std::string out;
        while (out.size() < n && Clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (platform::PollUntil(&p, 1, deadline) <= 0) continue;
            char buffer[4096];
            ssize_t r = ::read(fd_, buffer, std::min(sizeof buffer, n - out.size()));
            if (r > 0) out.append(buffer, static_cast<std::size_t>(r));
        }
        return out;
    }

    // A whole frame as it came: length, data, checksum.
    std::string ReadFrameBytes(std::chrono::milliseconds time = 3000ms) {
        std::string header = Read(2, time);
        if (header.size() < 2) return header;
        const std::size_t n =
            (static_cast<unsigned char>(header[0]) << 8) | static_cast<unsigned char>(header[1]);
        return header + Read(n + 1, time);
    }

    // The data of a reply frame, acknowledged; throws when it is missing or bad.
    std::string ReadReply(std::chrono::milliseconds time = 3000ms) {
        const std::string f = ReadFrameBytes(time);
        if (f.size() < 3 || f != Frame(f.substr(2, f.size() - 3)))
            throw std::runtime_error("no good frame");
        Write(std::string(1, ACK));
        return f.substr(2, f.size() - 3);
    }

    // Sends a frame and returns the answer byte (0 when none came).
    char SendFrame(const std::string& data) {
        Write(Frame(data));
        const std::string a = Read(1);
        return a.empty() ? 0 : a[0];
    }

    void Command(char letter, const std::string& argument) {
        Letter(letter);
        if (SendFrame(argument) != ACK) throw std::runtime_error("frame not acknowledged");
    }

    std::string Exchange(char letter) {
        Letter(letter);
        return ReadReply();
    }

    // True when the line fails (hang-up, error, or a read that fails) before the time is up;
    // bytes still arriving meanwhile are dropped.
    bool Fails(std::chrono::milliseconds time = 3000ms) {
        const auto deadline = Clock::now() + time;
        while (Clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (platform::PollUntil(&p, 1, deadline) <= 0) continue;
            if (p.revents & (POLLHUP | POLLERR)) return true;
            char buffer[4096];
            if (::read(fd_, buffer, sizeof buffer) < 0 && errno != EAGAIN && errno != EINTR)
                return true;
        }
        return false;
    }

  private:
    int fd_ = -1;
};

}  // namespace simtest
