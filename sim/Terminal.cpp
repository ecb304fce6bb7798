#include "sim/Terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "link/Wire.h"
#include "platform/Poll.h"
#include "platform/PortHolder.h"
#include "platform/SerialPort.h"
#include "sim/VirtualCalculator.h"

namespace sim {
namespace {

constexpr Ms kQuiet{kCommandQuietMs};
// A write the PC does not take within this time is dropped, as a line would lose it.
constexpr Ms kWriteGiveUp{5000};

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The pacing is ours and a pseudo-terminal ignores its speed, which is only a label: the paced
// rate where the system has a speed of that name, else the calculator's default.
void MakeRawAt(int fd, int bitRate) {
    if (bitRate > 0) {
        try {
            platform::MakeRaw(fd, bitRate);
            return;
        } catch (const platform::SerialError& e) {
            if (e.Code() != EINVAL) throw;  // not the unknown speed
        }
    }
    platform::MakeRaw(fd, kalix::BitsPerSecond(kalix::kLineSpeeds.front()));
}

}  // namespace

Terminal::Terminal(int bitRate, const NoiseOptions& noise)
    : toPc_(noise, LineNoise::Direction::ToPc), fromPc_(noise, LineNoise::Direction::FromPc) {
    char name[128] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        Fail("Cannot open a pseudo-terminal");
    path_ = name;
    try {
        MakeRawAt(master_, bitRate);
        MakeRawAt(slave_, bitRate);
        if (::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK) != 0)
            Fail("Cannot make the terminal non-blocking");
        ::fcntl(master_, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_ < 0) Fail("Cannot make an event descriptor");
        closes_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (closes_ < 0 ||
            ::inotify_add_watch(closes_, path_.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0)
            Fail("Cannot watch the terminal");
    } catch (...) {
        ::close(master_);
        ::close(slave_);
        if (wake_ >= 0) ::close(wake_);
        if (closes_ >= 0) ::close(closes_);
        throw;
    }
    if (bitRate > 0) {
        byteTime_ = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(10)) / bitRate;
        readChunk_ = std::max<std::size_t>(1, Ms(5) / byteTime_);
    }
    lastArrival_ = Clock::now() - kQuiet;
    receiver_ = std::thread([this] { Receive(); });
}

Terminal::~Terminal() {
    StopReceiving();
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    ::close(wake_);
    ::close(closes_);
}

std::uint64_t Terminal::BytesReceived() const {
    const std::lock_guard lock(readMutex_);
    int waiting = 0;
    if (master_ < 0 || ::ioctl(master_, FIONREAD, &waiting) != 0) waiting = 0;
    return received_ + static_cast<std::uint64_t>(waiting);
}

void Terminal::Stop() {
    stopped_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto r = ::write(wake_, &one, sizeof one);
    const std::lock_guard lock(pendingMutex_);
    arrived_.notify_all();
}

void Terminal::StopReceiving() {
    Stop();
    if (receiver_.joinable()) receiver_.join();
}

bool Terminal::WaitFor(short events, Clock::time_point deadline) {
    for (;;) {
        if (stopped_) throw Stopped{};
        pollfd p[2] = {{master_, events, 0}, {wake_, POLLIN, 0}};
        const int r = platform::PollUntil(p, 2, deadline);
        if (stopped_) throw Stopped{};
        if (r < 0) Fail("Cannot wait on the terminal");
        if (r == 0) return false;
        if (p[0].revents & (events | POLLERR | POLLHUP)) return true;
    }
}

bool Terminal::WaitForInput() {
    for (;;) {
        if (stopped_) return false;
        pollfd p[3] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}, {closes_, POLLIN, 0}};
        const int r = platform::PollUntil(p, 3, Clock::now() + std::chrono::seconds(1));
        if (stopped_) return false;
        if (r <= 0) continue;
        if (p[2].revents & POLLIN) ReleaseExclusive();
        if (p[0].revents & (POLLIN | POLLERR | POLLHUP)) return true;
    }
}

void Terminal::Receive() {
    const bool paced = byteTime_ != Clock::duration::zero();
    // After a paced chunk, bytes already waiting came right behind it on the line.
    bool queued = false;
    try {
        for (;;) {
            if (!queued && !WaitForInput()) return;
            std::uint8_t buffer[4096];
            // Paced, bytes are taken no faster than the line carries them, so a sender's write
            // lasts as long as it would on a real line.
            const std::size_t want = paced ? readChunk_ : sizeof buffer;
            ssize_t r = 0;
            {
                const std::lock_guard lock(readMutex_);
                r = ::read(master_, buffer, want);
                if (r > 0) received_ += static_cast<std::uint64_t>(r);
            }
            if (r <= 0) {
                queued = false;
                if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                // A hang-up cannot happen while we hold the slave open; should it, wait rather
                // than spin.
                SleepUntil(Clock::now() + Ms(10));
                continue;
            }
            const auto now = Clock::now();
            const auto begin = queued ? inLineFreeAt_ : std::max(now, inLineFreeAt_);
            const bool quiet = begin - lastArrival_ >= kQuiet;
            if (paced) {
                inLineFreeAt_ = begin + byteTime_ * static_cast<long>(r);
                SleepUntil(inLineFreeAt_);
                // The model's time, not the wake-up's: a late wake-up must not open a gap.
                lastArrival_ = inLineFreeAt_;
            } else {
                lastArrival_ = now;
            }
            const std::string arrived =
                fromPc_.Pass({reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(r)});
            {
                const std::lock_guard lock(pendingMutex_);
                for (std::size_t i = 0; i < arrived.size(); ++i)
                    pending_.push_back({static_cast<std::uint8_t>(arrived[i]), quiet && i == 0});
            }
            arrived_.notify_all();
            queued = paced;
        }
    } catch (const Stopped&) {
    }
}

bool Terminal::AwaitPending(Clock::time_point deadline) {
    std::unique_lock lock(pendingMutex_);
    for (;;) {
        if (stopped_) throw Stopped{};
        if (!pending_.empty()) return true;
        const auto left = Clock::RealUntil(deadline);
        if (left == std::chrono::nanoseconds::zero()) return false;
        // In slices, so that a change of the clock's rate is followed.
        arrived_.wait_for(lock, std::min<std::chrono::nanoseconds>(left, Ms(50)));
    }
}

std::optional<Received> Terminal::ReadByte(Clock::time_point deadline) {
    if (!AwaitPending(deadline)) return std::nullopt;
    const std::lock_guard lock(pendingMutex_);
    Received r = pending_.front();
    pending_.pop_front();
    return r;
}

std::string Terminal::ReadBytes(std::size_t n, Ms gap) {
    std::string out;
    while (out.size() < n) {
        auto r = ReadByte(Clock::now() + gap);
        if (!r) break;
        out.push_back(static_cast<char>(r->byte));
    }
    return out;
}

void Terminal::Drain(Ms quiet, Ms limit) {
    const auto end = Clock::now() + limit;
    const auto discard = [this] {
        const std::lock_guard lock(pendingMutex_);
        pending_.clear();
    };
    discard();
    while (Clock::now() < end) {
        if (!AwaitPending(std::min(end, Clock::now() + quiet))) return;
        discard();
    }
}

void Terminal::WriteNow(const char* data, std::size_t n) {
    const auto giveUp = Clock::now() + kWriteGiveUp;
    while (n > 0) {
        ssize_t w = ::write(master_, data, n);
        if (w > 0) {
            data += w;
            n -= static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR) Fail("Cannot write to the terminal");
        if (!WaitFor(POLLOUT, giveUp)) return;  // nobody reads: the bytes are lost
    }
}

void Terminal::Write(const std::string& sent) {
    const std::string bytes = toPc_.Pass(sent);
    if (byteTime_ == Clock::duration::zero()) {
        WriteNow(bytes.data(), bytes.size());
        return;
    }
    // Deadlines from one start point, so rounding in the sleeps never accumulates; a byte is
    // handed over when it has fully crossed the line.
    const auto start = std::max(Clock::now(), lineFreeAt_);
    const std::size_t chunk = std::max<std::size_t>(1, Ms(5) / byteTime_);
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t n = std::min(chunk, bytes.size() - done);
        SleepUntil(start + byteTime_ * static_cast<long>(done + n));
        WriteNow(bytes.data() + done, n);
        done += n;
    }
    lineFreeAt_ = start + byteTime_ * static_cast<long>(bytes.size());
}

void Terminal::SleepUntil(Clock::time_point end) {
    for (;;) {
        if (stopped_) throw Stopped{};
        pollfd p = {wake_, POLLIN, 0};
        const int r = platform::PollUntil(&p, 1, end);
        if (r < 0) Fail("Cannot wait on the terminal");
        if (r == 0) return;
    }
}

void Terminal::HangUp() {
    StopReceiving();
    const std::lock_guard lock(readMutex_);
    ::close(master_);
    ::close(slave_);
    master_ = slave_ = -1;
}

void Terminal::ReleaseExclusive() {
    // The PC opens its line exclusively. On a pseudo-terminal whose slave we hold, that mark
    // outlives the PC's close, and its next open would fail (EBUSY) for anyone but root. Any
    // close of the terminal wakes us, also that of a second PC program that was refused: the
    // mark is lifted only once no program holds the line's lock.
    char events[4096];
    while (::read(closes_, events, sizeof events) > 0) ++pcCloses_;
    if (!platform::PortLockHeld(path_)) ::ioctl(slave_, TIOCNXCL);
}

}  // namespace sim
