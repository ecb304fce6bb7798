#include "platform/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what, int code) {
    throw SerialError(what + ": " + std::strerror(code), code);
}

speed_t SpeedConstant(int bitsPerSecond) {
    switch (bitsPerSecond) {
        case 300: return B300;
        case 600: return B600;
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        default: throw SerialError("Unsupported line speed " + std::to_string(bitsPerSecond), EINVAL);
    }
}

// Milliseconds left until the deadline, for poll(); never negative.
int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until the descriptor is ready for the given events or the deadline passes.
bool WaitReady(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, MsLeft(deadline));
        if (r > 0) {
            if (p.revents & (POLLERR | POLLNVAL)) Fail("Serial line failed", EIO);
            return true;  // POLLHUP is left to read()/write() to report
        }
        if (r == 0) return false;
        if (errno != EINTR) Fail("Serial line poll failed", errno);
    }
}

}  // namespace

void MakeRaw(int fd, int bitsPerSecond) {
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) Fail("Cannot read the line settings", errno);
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CRTSCTS | CSTOPB | PARENB);
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    const speed_t speed = SpeedConstant(bitsPerSecond);
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    // TCSANOW: TCSAFLUSH would throw away a byte that has already arrived.
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) Fail("Cannot apply the line settings", errno);
}

std::unique_ptr<SerialPort> SerialPort::Open(const std::string& path, int bitsPerSecond) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) Fail("Cannot open " + path, errno);
    std::unique_ptr<SerialPort> port(new SerialPort(fd, path, bitsPerSecond));
    if (::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) Fail("Cannot lock " + path, errno);
    MakeRaw(fd, bitsPerSecond);
    // DTR and RTS held on; a pseudo-terminal has no modem lines and refuses, which is fine.
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (::ioctl(fd, TIOCMBIS, &lines) != 0 && errno != ENOTTY && errno != EINVAL)
        Fail("Cannot raise DTR and RTS on " + path, errno);
    return port;
}

SerialPort::~SerialPort() {
    // A pseudo-terminal keeps the exclusive mark after the last close, which would lock an
    // ordinary user out of reopening it.
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
}

void SerialPort::SetReadTimeouts(int constantMs, int perByteMs) {
    readConstantMs_ = constantMs;
    readPerByteMs_ = perByteMs;
}

std::size_t SerialPort::Read(std::uint8_t* data, std::size_t n) {
    if (n == 0) return 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(
                                             readConstantMs_ + readPerByteMs_ * static_cast<long>(n));
    std::size_t got = 0;
    while (got < n) {
        if (!WaitReady(fd_, POLLIN, deadline)) break;
        ssize_t r = ::read(fd_, data + got, n - got);
        if (r > 0) {
            got += static_cast<std::size_t>(r);
        } else if (r == 0) {
            // Hang-up: the other end is gone. Waiting the rest of the time-out is what a cable
            // without a device gives too.
            if (MsLeft(deadline) == 0) break;
            ::poll(nullptr, 0, std::min(MsLeft(deadline), 10));
        } else if (errno != EAGAIN && errno != EINTR) {
            Fail("Cannot read from " + path_, errno);
        }
    }
    return got;
}

void SerialPort::Write(const std::uint8_t* data, std::size_t n) {
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(100 + 10 * static_cast<long>(n));
    std::size_t done = 0;
    while (done < n) {
        if (!WaitReady(fd_, POLLOUT, deadline)) return;  // a partial write goes unnoticed
        ssize_t w = ::write(fd_, data + done, n - done);
        if (w > 0)
            done += static_cast<std::size_t>(w);
        else if (w < 0 && errno != EAGAIN && errno != EINTR)
            Fail("Cannot write to " + path_, errno);
    }
    // A write returns once its bytes have left, as a COM port's does: what follows it (the wait
    // for an answer) must not start while a block is still crossing a slow line.
    for (int queued = 0; ::ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0 && MsLeft(deadline) > 0;)
        ::poll(nullptr, 0, std::min(MsLeft(deadline), 2));
}

void SerialPort::PurgeInput() {
    // Input only: on a pseudo-terminal TCOFLUSH also drops bytes already written.
    ::tcflush(fd_, TCIFLUSH);
}

}  // namespace platform
