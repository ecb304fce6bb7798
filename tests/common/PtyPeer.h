#pragma once
// The far end of a real pseudo-terminal, scripted by a test: it records every byte the PC
// side writes, with its arrival time, and sends what the test tells it to. Its times are the
// link's clock's, as the PC side's are.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"

class PtyPeer {
  public:
    using Clock = platform::Clock;
    struct Received {
        Clock::time_point at;
        char byte;
    };

    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    // The terminal the PC side opens.
    const std::string& Path() const { return path_; }
    void Send(const std::string& bytes);
    // Closes this end, as an adapter pulled out does: the PC's end hangs up. Nothing is sent
    // or received afterwards.
    void Hangup();
    // Takes the next n received bytes, waiting up to the time-out; fewer if they do not come.
    std::string Take(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Every byte received so far, taken or not.
    std::vector<Received> Log() const;
    std::string AllReceived() const;
    // Every byte received, once at least n have come or the time-out has passed: the PC's last
    // write reaches this end a moment after the PC's side returns.
    std::string AllReceivedOnce(std::size_t n,
                                std::chrono::milliseconds timeout = std::chrono::seconds(10));

  private:
    void ReadLoop();
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Received> log_;
    std::size_t taken_ = 0;
    bool stop_ = false;
    std::thread reader_;
};

// A frame as the line carries it: 16-bit big-endian length, data, 8-bit sum.
std::string Frame(const std::string& data);
