/*
 * Connects a Session to a virtual calculator and turns its callback-style operations into blocking
 * calls. The Session gets a dispatcher that posts its callbacks to a queue; Await starts an
 * operation, then runs that queue until the result has arrived. A test therefore needs no locks
 * around what its callbacks touch, but nothing posted runs until the queue is run.
 */
#pragma once
// A session on an in-process virtual calculator, with its callbacks run on the test's thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "session/CallbackQueue.h"
#include "session/Session.h"
#include "sim/VirtualCalculator.h"
#include "tests/common/SettledBytes.h"

namespace sessiontest {

namespace fs = std::filesystem;
using namespace kalix::session;

struct TempDir {
    fs::path path;
    TempDir() {
        char name[] = "/tmp/tethra-session-XXXXXX";
        if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
        path = name;
    }
    ~TempDir() { fs::remove_all(path); }
    // A copy's destructor would remove the folder the original still uses.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

inline void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

class SessionTest : public ::testing::Test {
  protected:
    explicit SessionTest(sim::Options options = {})
        : calc(std::make_unique<sim::VirtualCalculator>(options)),
          session(std::make_unique<Session>(
              [this](std::function<void()> call) { queue.Post(std::move(call)); })) {
        const Result<ConnectionInfo> connected = Await<ConnectionInfo>(
            [&](auto done) { return session->Connect(calc->TerminalPath(), kDefaultSpeed, done); });
        if (!connected) throw std::runtime_error(connected.Failure().Text());
    }

    // Starts an operation and runs the callbacks until it has ended.
    template <class T, class Start>
    Result<T> Await(Start start) {
        // Empty until the callback fills it, which is what ends RunUntil; the callback holds it by
        // reference, so Await must not return earlier.
        std::optional<Result<T>> result;
        start(Callback<T>([&](Result<T> r) { result.emplace(std::move(r)); }));
        queue.RunUntil([&] { return result.has_value(); });
        return std::move(*result);
    }

    Result<Listing> List(const Folder& folder, Freshness freshness = Freshness::Cached) {
        return Await<Listing>([&](auto done) { return session->List(folder, done, freshness); });
    }

    std::uint64_t SettledBytes() const { return ::SettledBytes(*calc); }

    // Order matters: members are destroyed in reverse, so the session goes first, while the
    // calculator and the queue its dispatcher posts to still exist.
    CallbackQueue queue;
    std::unique_ptr<sim::VirtualCalculator> calc;
    std::unique_ptr<Session> session;
};

inline std::vector<std::string> Names(const Listing& listing) {
    std::vector<std::string> names;
    for (const Entry& e : listing) names.push_back(e.calcName);
    return names;
}

}  // namespace sessiontest
