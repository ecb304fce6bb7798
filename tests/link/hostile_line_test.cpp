// Lines that misbehave: stray bytes, replies that never become frames, a device that is not a
// calculator, a device that goes away. Each exchange ends, with the right outcome; how long it
// took is printed for the record, never asserted.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "link/Commands.h"
#include "link/Transfer.h"
#include "platform/Clock.h"
#include "tests/common/PortRecords.h"
#include "tests/common/TestFiles.h"
#include "tests/link/ServerFixture.h"

using namespace kalix;
using namespace std::chrono;

namespace {

namespace fs = std::filesystem;

void Measured(const char* what, platform::Clock::time_point start) {
    std::cout << "[ measured ] " << what << ": " << MsSince(start) << " ms\n";
}

// A listing record: N, name, type code, nibbles, two spare bytes.
ByteString Record(const std::string& name) {
    ByteString r(1, static_cast<char>(name.size()));
    return r + name + ByteString("\x2C\x2A\x10\x00\x00\xEE\xEE", 7);
}

// Sends `bytes` every `period` until stopped: a device that talks whatever it is told.
class Chatter {
  public:
    Chatter(PtyPeer& peer, ByteString bytes, milliseconds period)
        : thread_([&peer, bytes, period, this] {
              while (!stop_) {
                  peer.Send(bytes);
                  platform::Clock::SleepFor(period);
              }
          }) {}
    ~Chatter() {
        stop_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::string ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

using HostileLine = ServerOnPeer;

// A stray byte ahead of a reply makes a nonsense length; the frame fails, is drained and asked
// for again, and the second copy is taken.
TEST_F(HostileLine, StrayByteBeforeAReplyCostsOneResend) {
    const ByteString listing = Record("ALPHA") + Record("BETA");
    for (const char stray : {'x', '\xFF', '\x00'}) {
        const std::size_t before = peer.AllReceived().size();
        peer.Send(ByteString(1, stray) + Frame(listing));
        std::thread calc([&] {
            for (std::string b; !(b = peer.Take(1, seconds(10))).empty();) {
                if (b == ByteString(1, NAK)) return peer.Send(Frame(listing));
            }
        });
        const auto start = platform::Clock::now();
        ByteString got;
        EXPECT_EQ(ErrorOf([&] { got = server.ReadReply(2000); }), "no error") << int(stray);
        EXPECT_EQ(got, listing) << int(stray);
        Measured("stray byte, then a listing", start);
        calc.join();
        std::this_thread::sleep_for(milliseconds(50));
        EXPECT_EQ(peer.AllReceivedOnce(before + 2).substr(before), ByteString("\x15\x06", 2))
            << int(stray);
    }
}

// 700 objects with 8-letter names: 11200 bytes in one frame, listed whole.
TEST_F(HostileLine, LargeListingIsListedWhole) {
    MarkConnected();
    ByteString listing;
    for (int i = 0; i < 700; ++i) {
        char name[9];
        std::snprintf(name, sizeof name, "OBJ%05d", i);
        listing += Record(name);
    }
    ASSERT_EQ(listing.size(), 11200u);
    std::thread calc([&] {
        peer.Take(1);                       // E
        peer.Take(Frame("HOME  ").size());  // its text
        peer.Send(ByteString(1, ACK));
        if (peer.Take(1) == "L") peer.Send(Frame(listing));
    });
    TCalcObject root(&server, "\\", 0, 0);
    const TItemList& children = root.GetChildren();
    calc.join();
    ASSERT_EQ(children.size(), 700u);
    EXPECT_EQ(children.front()->Name, "OBJ00000");
    EXPECT_EQ(children.back()->Name, "OBJ00699");
    const std::size_t asked = 1 + Frame("HOME  ").size() + 1;  // E, its text, L
    EXPECT_EQ(peer.AllReceivedOnce(asked + 1).back(), ACK);
}

// Replies that never become a frame end in the connection error, never acknowledged.
TEST_F(HostileLine, RepliesThatNeverBecomeAFrameEndInTheConnectionError) {
    ByteString badSum = Frame("12345 bytes free");
    badSum.back() = static_cast<char>(badSum.back() ^ 0x55);
    struct Case {
        const char* name;
        ByteString burst;
        milliseconds period;
    } cases[] = {
        {"bursts of 0xFF", ByteString(64, '\xFF'), milliseconds(400)},
        {"a steady stream of 0xFF", ByteString(16, '\xFF'), milliseconds(15)},
        {"frames with bad sums", badSum, milliseconds(300)},
    };
    MarkConnected();
    for (const Case& c : cases) {
        const std::size_t before = peer.AllReceived().size();
        std::string error;
        const auto start = platform::Clock::now();
        {
            Chatter chatter(peer, c.burst, c.period);
            error = ErrorOf([&] { server.GetFreeMemory(); });
        }
        Measured(c.name, start);
        EXPECT_EQ(error, ConnectionError) << c.name;
        EXPECT_EQ(peer.AllReceived().substr(before).find(ACK), std::string::npos) << c.name;
        std::this_thread::sleep_for(milliseconds(600));  // let the last burst drain away
    }
}

// A device that is not a calculator, talking on its own: the open fails as a silent port's does,
// and "Auto" goes on to the next port, where the calculator answers.
TEST(HostileDevice, ChattyDeviceFailsTheOpenAndAutoGoesOn) {
    // "Auto" tries ports in the order of their names: the chatty one is the one tried first.
    PtyPeer first, second;
    const bool inOrder = first.Path() < second.Path();
    PtyPeer& chatty = inOrder ? first : second;
    PtyPeer& calculator = inOrder ? second : first;
    TXModemServer server;
    std::vector<std::string> statuses;
    server.OnStatus = [&](TXModemServer&, const std::string& text) { statuses.push_back(text); };
    server.Speed = kalix::LineSpeed::Bps9600;
    Chatter chatter(chatty, "AT+GMR\r\nOK\r\n\xFF\x13", milliseconds(1000));

    auto start = platform::Clock::now();
    const std::string error = ErrorOf([&] { server.OpenLine(chatty.Path()); });
    Measured("opening a chatty device", start);
    EXPECT_EQ(error, "No answer from a calculator on " + chatty.Path() +
                         ": is its XModem server running? (RShift RightArrow)");
    EXPECT_TRUE(server.LineName.empty());
    EXPECT_FALSE(server.PortHandle);

    server.PortLister = [&] { return tests::PortsAt({chatty.Path(), calculator.Path()}); };
    std::thread calc([&] {
        if (calculator.Take(1, seconds(30)) == "V") calculator.Send(Frame("KALIX 1.0"));
    });
    start = platform::Clock::now();
    server.OpenLine("Auto");
    Measured("Auto past a chatty device", start);
    calc.join();
    EXPECT_EQ(server.LineName, calculator.Path());
    EXPECT_EQ(server.Version, "KALIX 1.0");
}

// The device goes away in the middle of a command: the line is closed, the program has no line,
// the status says so, and the same name opens again later.
TEST_F(HostileLine, HangUpMidCommandClosesTheLine) {
    MarkConnected();
    server.Speed = kalix::LineSpeed::Bps9600;
    std::thread calc([&] {
        if (peer.Take(1) == "M") peer.Hangup();
    });
    const auto start = platform::Clock::now();
    const std::string error = ErrorOf([&] { server.GetFreeMemory(); });
    Measured("hang-up during a command", start);
    calc.join();
    EXPECT_EQ(error, ConnectionError);
    EXPECT_FALSE(server.PortHandle);
    EXPECT_TRUE(server.LineName.empty());
    EXPECT_FALSE(server.IsConnected());
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), TXModemServer::kLineLostStatus);
    // Opening again really opens: it tries the port and fails, since nothing is behind it now.
    statuses.clear();
    EXPECT_THROW(server.OpenLine(peer.Path()), Exception);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), "Opening Comm " + peer.Path());
}

// The device goes away, or a stray EOT arrives, in the middle of a fetch: the transfer fails, the
// earlier file of that name stays as it was and no partial file is left.
TEST_F(HostileLine, FetchThatBreaksOffKeepsTheEarlierFile) {
    const fs::path dir =
        fs::temp_directory_path() / ("tethra-hostile-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path target = dir / "OBJ";
    ByteString block(1, STX);
    block +=
        ByteString("\x01\xFE", 2) + ByteString(1024, 'k') + static_cast<char>(1024 * 'k' % 256);

    struct Case {
        const char* name;
        bool hangUp;
    } cases[] = {{"line dropped after one block", true}, {"stray EOT after one block", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPeer calculator;
        server.PortHandle = OpenPort(calculator.Path(), 9600);
        server.LineName = calculator.Path();
        std::ofstream(target) << "earlier file";
        std::thread calc([&] {
            calculator.Take(1);                    // G
            calculator.Take(Frame("OBJ").size());  // the name
            calculator.Send(ByteString(1, ACK));
            if (calculator.Take(1, seconds(10)) != ByteString(1, NAK)) return;
            calculator.Send(block);
            if (calculator.Take(1, seconds(10)) != ByteString(1, ACK)) return;
            if (c.hangUp)
                calculator.Hangup();
            else
                calculator.Send(ByteString(1, EOT));
        });
        const auto start = platform::Clock::now();
        bool ok = true;
        const std::string error =
            ErrorOf([&] { ok = server.GetFile("OBJ", target.string(), 2991).succeeded; });
        Measured(c.name, start);
        calc.join();
        EXPECT_FALSE(ok);
        EXPECT_EQ(ReadFile(target), "earlier file");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
        EXPECT_EQ(server.PortHandle.IsOpen(), !c.hangUp);
        EXPECT_EQ(server.LineName.empty(), c.hangUp);
    }
    fs::remove_all(dir);
}
