// The serial line over POSIX termios: a non-blocking descriptor read and written with poll()
// against a deadline of the clock.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "platform/Clock.h"
#include "platform/Poll.h"
#include "platform/PosixCall.h"
#include "platform/SerialPort.h"

namespace platform {
namespace {

[[noreturn]] void Fail(const std::string& what, int code) {
    throw SerialError(what + ": " + std::strerror(code), code);
}

// A call on the line that failed becomes the line's one error, with its errno.
void Check(int result, const std::string& what) {
    if (result != 0) Fail(what, errno);
}

// A pseudo-terminal has no modem lines and refuses their requests as not a terminal's; any
// other refusal is a failure.
void CheckModemRequest(int result, const std::string& what) {
    if (result != 0 && errno != ENOTTY) Fail(what, errno);
}

// glibc takes the rate in bit/s here, as the BSDs do natively; a number that termios would
// read as one of its own speed codes is no rate and is refused before it can be mistaken.
void SetSpeed(termios& tio, int bitsPerSecond) {
    const auto speed = static_cast<speed_t>(bitsPerSecond);
    if (bitsPerSecond <= 0 || (speed & ~static_cast<speed_t>(CBAUD)) == 0)
        Fail("Unsupported line speed " + std::to_string(bitsPerSecond), EINVAL);
    Check(::cfsetspeed(&tio, speed), "Unsupported line speed " + std::to_string(bitsPerSecond));
}

// Waits until the descriptor is ready for the given events or the deadline passes.
bool WaitReady(int fd, short events, Clock::time_point deadline) {
    pollfd p{fd, events, 0};
    const int r = PollUntil(&p, 1, deadline);
    if (r < 0) Fail("Serial line poll failed", errno);
    if (r == 0) return false;
    if (p.revents & (POLLERR | POLLNVAL)) Fail("Serial line failed", EIO);
    // The device hung up (an adapter pulled out, the far end of a terminal closed).
    if ((p.revents & POLLHUP) && !(p.revents & events)) Fail("Serial line hung up", ENXIO);
    return true;
}

OpenProblem OpenProblemOf(int code) {
    switch (code) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return OpenProblem::NoSuchPort;
        case EACCES:
        case EPERM:
            return OpenProblem::AccessDenied;
        case EBUSY:
            return OpenProblem::Busy;
        case ENOTTY:  // a file, or a device that is no terminal
        case EISDIR:
            return OpenProblem::NotASerialLine;
        default:
            return OpenProblem::Other;
    }
}

int QueuedOutput(int fd) {
    int queued = 0;
    Check(::ioctl(fd, TIOCOUTQ, &queued), "Cannot read the output queue");
    return queued;
}

}  // namespace

bool SerialError::LineLost() const {
    return code_ == EIO || code_ == ENXIO || code_ == ENODEV || code_ == EBADF;
}

void MakeRaw(int fd, int bitsPerSecond) {
    termios tio{};
    Check(::tcgetattr(fd, &tio), "Cannot read the line settings");
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CRTSCTS | CSTOPB | PARENB);
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    SetSpeed(tio, bitsPerSecond);
    // TCSANOW: TCSAFLUSH would throw away a byte that has already arrived.
    Check(::tcsetattr(fd, TCSANOW, &tio), "Cannot apply the line settings");
}

SerialPort SerialPort::Open(const std::string& path, int bitsPerSecond) {
    try {
        const int fd = RestartingOnSignal(
            [&] { return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK); });
        if (fd < 0) Fail("Cannot open " + path, errno);
        // The lock keeps out root too, and every program that locks the device the same way.
        // It comes first: the exclusive mark belongs to the terminal, not to a descriptor, so
        // an opener that is refused must not set or clear it (only root gets this far past
        // the mark); its descriptor goes without a word to the terminal.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int code = errno == EWOULDBLOCK ? EBUSY : errno;
            ::close(fd);
            Fail("Cannot lock " + path, code);
        }
        SerialPort port(fd, path, bitsPerSecond);
        // The exclusive mark keeps out later openers other than root.
        Check(::ioctl(fd, TIOCEXCL), "Cannot lock " + path);
        MakeRaw(fd, bitsPerSecond);
        // DTR and RTS held on.
        int lines = TIOCM_DTR | TIOCM_RTS;
        CheckModemRequest(::ioctl(fd, TIOCMBIS, &lines), "Cannot raise DTR and RTS on " + path);
        return port;
    } catch (const SerialError& e) {
        throw SerialError(e.what(), e.Code(), OpenProblemOf(e.Code()));
    }
}

void SerialPort::Close() {
    lost_ = false;
    if (fd_ < 0) return;
    const int fd = std::exchange(fd_, -1);
    // A pseudo-terminal keeps the exclusive mark after the last close, which would lock an
    // ordinary user out of reopening it.
    const int released = ::ioctl(fd, TIOCNXCL);
    const int releaseError = errno;
    const int closed = ::close(fd);  // never repeated: the descriptor is gone either way
    if (released != 0) Fail("Cannot release " + path_, releaseError);
    Check(closed, "Cannot close " + path_);
}

std::size_t SerialPort::ReadUnguarded(std::uint8_t* data, std::size_t n, ReadTimeouts timeouts) {
    if (n == 0) return 0;
    const auto deadline =
        Clock::now() +
        std::chrono::milliseconds(timeouts.constantMs + timeouts.perByteMs * static_cast<long>(n));
    std::size_t got = 0;
    auto until = deadline;
    while (got < n) {
        if (!WaitReady(fd_, POLLIN, until)) break;
        const ssize_t r = RestartingOnSignal([&] { return ::read(fd_, data + got, n - got); });
        if (r > 0) {
            got += static_cast<std::size_t>(r);
            if (timeouts.intervalMs > 0)
                until = std::min(deadline,
                                 Clock::now() + std::chrono::milliseconds(timeouts.intervalMs));
        } else if (r == 0) {
            // Readable with nothing to read: the terminal hung up and the device is gone.
            Fail("Serial line hung up on " + path_, ENXIO);
        } else if (errno != EAGAIN) {
            Fail("Cannot read from " + path_, errno);
        }
    }
    return got;
}

void SerialPort::WriteUnguarded(const std::uint8_t* data, std::size_t n) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(100 + 10 * static_cast<long>(n));
    std::size_t done = 0;
    while (done < n) {
        if (!WaitReady(fd_, POLLOUT, deadline)) return;  // a partial write goes unnoticed
        const ssize_t w = RestartingOnSignal([&] { return ::write(fd_, data + done, n - done); });
        if (w > 0)
            done += static_cast<std::size_t>(w);
        else if (w < 0 && errno != EAGAIN)
            Fail("Cannot write to " + path_, errno);
    }
    // A write returns once its bytes have left, as a COM port's does: what follows it (the wait
    // for an answer) must not start while a block is still crossing a slow line.
    constexpr std::chrono::milliseconds kLook{2};
    for (auto now = Clock::now(); QueuedOutput(fd_) > 0 && now < deadline; now = Clock::now())
        Clock::SleepUntil(std::min(deadline, now + kLook));
}

void SerialPort::PurgeInput() {
    // Input only: on a pseudo-terminal TCOFLUSH also drops bytes already written.
    NotingLoss([&] {
        Check(::tcflush(fd_, TCIFLUSH), "Cannot discard the input of " + path_);
        return 0;
    });
}

}  // namespace platform
