#pragma once
// A TXModemServer whose port is one end of a pseudo-terminal that the test scripts.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "link/Server.h"
#include "platform/Clock.h"
#include "tests/common/PtyPeer.h"

struct ServerOnPeer : ::testing::Test {
    PtyPeer peer;
    kalix::TXModemServer server;
    std::vector<std::string> statuses;

    ServerOnPeer() {
        server.OnStatus = [this](kalix::TXModemServer&, const std::string& text) {
            statuses.push_back(text);
        };
        server.PortHandle = kalix::OpenPort(peer.Path(), 9600);
    }
    // Makes the server count as connected without a version exchange.
    void MarkConnected() {
        server.LineName = peer.Path();
        server.NoVersion = false;
    }
};

inline long MsSince(platform::Clock::time_point start) {
    using namespace std::chrono;
    return static_cast<long>(duration_cast<milliseconds>(platform::Clock::now() - start).count());
}
