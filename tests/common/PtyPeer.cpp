/*
 * Plays the far end of a serial line: a reader thread moves what arrives at the master into a
 * time-stamped log, while the test's thread sends bytes and looks into that log. The log only
 * grows, and taking bytes just advances an index, so the full record stays readable. One mutex
 * guards the log, the index and the stop flag, and new arrivals wake the waiting calls.
 */
#include "tests/common/PtyPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

#include "platform/SerialPort.h"

PtyPeer::PtyPeer() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    path_ = name;
    platform::MakeRaw(master_, 9600);
    platform::MakeRaw(slave_, 9600);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Started last, since the thread uses the descriptor set up above.
    reader_ = std::thread([this] { ReadLoop(); });
}

PtyPeer::~PtyPeer() {
    Hangup();
    ::close(slave_);
}

void PtyPeer::Hangup() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // Joined before the close, so the reader never polls a closed descriptor. The -1 stored below
    // lets the destructor call this again.
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) ::close(std::exchange(master_, -1));
}

void PtyPeer::ReadLoop() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
        }
        pollfd p{master_, POLLIN, 0};
        // The short wait bounds how long a stop request goes unnoticed.
        if (::poll(&p, 1, 20) <= 0) continue;
        char buf[4096];
        ssize_t r = ::read(master_, buf, sizeof buf);
        if (r <= 0) continue;
        // Bytes fetched by one read share one arrival time.
        const auto now = Clock::now();
        std::lock_guard lock(mutex_);
        for (ssize_t i = 0; i < r; ++i) log_.push_back({now, buf[i]});
        arrived_.notify_all();
    }
}

void PtyPeer::Send(const std::string& bytes) {
    if (master_ < 0) return;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (w > 0) {
            done += static_cast<std::size_t>(w);
        } else {
            // The master does not block, so a full buffer is waited out here and the rest is tried
            // again.
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, 1, 20);
        }
    }
}

std::string PtyPeer::Take(std::size_t n, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    const auto until = Clock::now() + timeout;
    // Real waits, each as long as the clock has left to run, until the clock reaches the end.
    while (log_.size() - taken_ < n && Clock::now() < until)
        arrived_.wait_for(lock, Clock::RealUntil(until));
    std::string out;
    while (out.size() < n && taken_ < log_.size()) out += log_[taken_++].byte;
    return out;
}

std::vector<PtyPeer::Received> PtyPeer::Log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::string PtyPeer::AllReceived() const {
    std::lock_guard lock(mutex_);
    std::string s;
    for (const Received& r : log_) s += r.byte;
    return s;
}

std::string PtyPeer::AllReceivedOnce(std::size_t n, std::chrono::milliseconds timeout) {
    {
        std::unique_lock lock(mutex_);
        const auto until = Clock::now() + timeout;
        while (log_.size() < n && Clock::now() < until)
            arrived_.wait_for(lock, Clock::RealUntil(until));
    }
    // Called after the lock's scope has ended, because it locks the same non-recursive mutex.
    return AllReceived();
}

// "abc" becomes 00 03 61 62 63 26: the bytes add up to 0x126, of which the low eight bits are
// kept.
std::string Frame(const std::string& data) {
    std::string f;
    f += static_cast<char>(data.size() / 256);
    f += static_cast<char>(data.size() % 256);
    f += data;
    unsigned sum = 0;
    for (unsigned char c : data) sum += c;
    f += static_cast<char>(sum & 0xFF);
    return f;
}
