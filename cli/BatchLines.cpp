/*
 * Splits a file or standard input into lines without blocking past an interrupt. Next serves lines
 * from a buffer kept between calls, and polls and reads only when no whole line is left there.
 */
#include "cli/BatchLines.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "cli/InterruptCatcher.h"

struct BatchLines::Impl {
    int fd = -1;
    std::string buffer;
    bool ended = false;
};

BatchLines::BatchLines(const std::string& file) : impl_(std::make_unique<Impl>()) {
    // O_NONBLOCK: a FIFO opens at once, and its writer is waited for with the lines.
    impl_->fd = file == "-" ? STDIN_FILENO
                            : ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

BatchLines::~BatchLines() {
    // Leaves standard input open and skips the -1 of a failed open.
    if (impl_->fd > STDIN_FILENO) ::close(impl_->fd);
}

bool BatchLines::Opened() const {
    return impl_->fd >= 0;
}

BatchLines::Got BatchLines::Next(std::string& line) {
    Impl& s = *impl_;
    for (;;) {
        if (const std::size_t end = s.buffer.find('\n'); end != std::string::npos) {
            line = s.buffer.substr(0, end);
            s.buffer.erase(0, end + 1);
            return Got::Line;
        }
        // Reached only when the buffer holds no newline, so input without one cannot grow it
        // without bound.
        if (s.buffer.size() > kMaxLine) return Got::TooLong;
        if (s.ended) {
            if (s.buffer.empty()) return Got::End;
            // A last line without a newline still counts; the emptied buffer makes the next call
            // return End.
            line = std::exchange(s.buffer, {});
            return Got::Line;
        }
        if (InterruptCatcher::Interrupted()) return Got::Interrupted;
        pollfd waits[] = {{s.fd, POLLIN, 0}, {InterruptCatcher::Descriptor(), POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0 && errno != EINTR) return Got::Failed;
        // Also taken after EINTR, when revents is still 0; the loop then checks for the interrupt
        // again.
        if (waits[0].revents == 0) continue;
        char bytes[4096];
        const ssize_t n = ::read(s.fd, bytes, sizeof bytes);
        if (n > 0) s.buffer.append(bytes, static_cast<std::size_t>(n));
        if (n == 0) s.ended = true;
        if (n < 0 && errno != EINTR && errno != EAGAIN) return Got::Failed;
    }
}
