// Cancelling an operation wherever it waits: the clock's sleeps and the serial line's reads and
// writes end with OperationCancelled once the token bound to their thread is stopped.
#include "platform/Cancel.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <iostream>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "tests/common/PtyPeer.h"

namespace {

using namespace std::chrono;
using platform::OperationCancelled;

// A line whose far end never reads: writes fill the terminal's buffer, then wait.
struct UnreadTerminal {
    int master = -1, slave = -1;
    std::string path;
    UnreadTerminal() {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty");
        path = name;
    }
    ~UnreadTerminal() {
        ::close(master);
        ::close(slave);
    }
};

// How a wait ended: "cancelled", "returned" or the text of another failure.
std::string Outcome(const std::function<void()>& wait) {
    try {
        wait();
        return "returned";
    } catch (const OperationCancelled&) {
        return "cancelled";
    } catch (const std::exception& e) {
        return e.what();
    }
}

TEST(Cancel, AStopRequestEndsEveryKindOfWait) {
    PtyPeer silent;  // never sends
    auto readPort = platform::SerialPort::Open(silent.Path(), 9600);
    UnreadTerminal unread;
    auto writePort = platform::SerialPort::Open(unread.path, 9600);
    const std::string lots(1 << 20, 'x');
    std::uint8_t buffer[10];

    // Each would wait for an hour or more of the clock on its own.
    const struct {
        const char* name;
        std::function<void()> wait;
    } cases[] = {
        {"a pause of the link", [] { platform::Sleep(3'600'000); }},
        {"a wait on the clock", [] { platform::Clock::SleepUntil(platform::Clock::now() + 1h); }},
        {"a read of a silent line",
         [&] {
             readPort.Read(buffer, sizeof buffer, {3'600'000, 0});
         }},
        {"a write nobody takes",
         [&] { writePort.Write(reinterpret_cast<const std::uint8_t*>(lots.data()), lots.size()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::stop_source stop;
        std::atomic<bool> started{false};
        std::promise<std::string> ended;
        std::thread worker([&] {
            platform::CancelScope scope(stop.get_token());
            started = true;
            ended.set_value(Outcome(c.wait));
        });
        while (!started) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(100ms);  // well inside the wait
        const auto asked = steady_clock::now();
        stop.request_stop();
        std::future<std::string> outcome = ended.get_future();
        if (outcome.wait_for(10s) != std::future_status::ready) {
            worker.detach();  // it would hold the test for an hour
            FAIL() << "still waiting 10 s after the stop request";
        }
        std::cout << "[ measured ] " << c.name << " ended "
                  << duration_cast<microseconds>(steady_clock::now() - asked).count()
                  << " us after the stop request\n";
        worker.join();
        EXPECT_EQ(outcome.get(), "cancelled");
    }
}

// A token binds to its thread for the scope's lifetime only; an inner scope stands in for the
// outer one until it ends.
TEST(Cancel, AScopeBindsItsTokenUntilItEnds) {
    PtyPeer silent;
    auto port = platform::SerialPort::Open(silent.Path(), 9600);
    std::uint8_t buffer[1];
    const auto pause = [] { platform::Sleep(5); };
    const auto read = [&] { port.Read(buffer, 1, {5, 0}); };

    std::stop_source stopped;
    stopped.request_stop();
    for (const auto& wait : {std::function<void()>(pause), std::function<void()>(read)}) {
        EXPECT_EQ(Outcome(wait), "returned") << "outside every scope";
        {
            platform::CancelScope outer(stopped.get_token());
            EXPECT_EQ(Outcome(wait), "cancelled") << "in a stopped scope";
            {
                platform::CancelScope inner(std::stop_source().get_token());
                EXPECT_EQ(Outcome(wait), "returned") << "in a scope not stopped";
            }
            EXPECT_EQ(Outcome(wait), "cancelled") << "back in the stopped scope";
        }
        EXPECT_EQ(Outcome(wait), "returned") << "after every scope";
    }
}

}  // namespace
