/*
 * Runs TXModemServer's connection logic against pseudo-terminal peers and checks the bytes on the
 * line, the status texts and the state left behind. OpenLine blocks while it waits for the
 * version, so a test that expects an answer starts AnswerVersion on a thread first, calls
 * OpenLine, then joins before it checks. The Connection fixture gathers status texts through
 * OnStatus, and their order is part of what is checked. Failures come in two forms: a named port
 * throws an Exception, while "auto" passes over a port that fails and reports through the status
 * text.
 */
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "link/Blocks.h"
#include "tests/common/PortRecords.h"
#include "tests/link/ServerFixture.h"

using namespace kalix;

using namespace std::chrono;

namespace {

// Answers the version command like a calculator would.
void AnswerVersion(PtyPeer& peer, const ByteString& version) {
    // The exchange is V from the PC, a framed version from the calculator, then one ACK back;
    // taking the ACK here keeps the thread alive until the server has accepted the frame.
    EXPECT_EQ(peer.Take(1, seconds(5)), "V");
    peer.Send(Frame(version));
    EXPECT_EQ(peer.Take(1, seconds(5)), ByteString(1, ACK));
}

struct Connection : ::testing::Test {
    TXModemServer server;
    std::vector<std::string> statuses;
    Connection() {
        server.OnStatus = [this](TXModemServer&, const std::string& t) { statuses.push_back(t); };
        server.SetBaudRate(kalix::LineSpeed::Bps9600);
    }
};

const char kMissing[] = "/dev/tethra-missing-port";

}  // namespace

TEST_F(Connection, OpeningAPortAsksForTheVersion) {
    PtyPeer peer;
    std::thread calc([&] { AnswerVersion(peer, "Kalix 2.1"); });
    server.OpenLine(peer.Path());
    calc.join();
    EXPECT_TRUE(server.IsConnected());
    EXPECT_EQ(server.LineName, peer.Path());
    EXPECT_EQ(server.Version, "Kalix 2.1");
    EXPECT_EQ(statuses, (std::vector<std::string>{"Opening Comm " + peer.Path(),
                                                  "Device connected on " + peer.Path()}));

    // The same line again: nothing is sent, nothing reported.
    statuses.clear();
    // No thread plays the calculator here, so a second version request would go unanswered and
    // show up as an exception or a status.
    server.OpenLine(peer.Path());
    EXPECT_TRUE(statuses.empty());
    EXPECT_TRUE(server.PortHandle.IsOpen());

    server.OpenLine("DisConnect");  // any letter case
    EXPECT_EQ(server.LineName, "");
    EXPECT_FALSE(server.PortHandle.IsOpen());
    EXPECT_FALSE(server.IsConnected());
}

TEST_F(Connection, EmptyVersionOpensTheLineButCountsAsNotConnected) {
    PtyPeer peer;
    // An empty text still makes a complete frame, so the server acknowledges it and keeps the line
    // open. NoVersion and IsConnected tell this state from a normal connection, since the status
    // text is the same.
    std::thread calc([&] { AnswerVersion(peer, ""); });
    server.OpenLine(peer.Path());
    calc.join();
    EXPECT_TRUE(server.NoVersion);
    EXPECT_FALSE(server.IsConnected());
    EXPECT_EQ(statuses.back(), "Device connected on " + peer.Path());
    try {
        server.GetFreeMemory();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(),
                     "Error (No device connected. Check you are in Xmodem server (RShift "
                     "RightArrow))");
    }
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(peer.AllReceivedOnce(2), ByteString("V\x06", 2));  // nothing after the version
}

TEST_F(Connection, FailedOpenNamesThePortAsGivenAndLeavesNoLine) {
    try {
        server.OpenLine(kMissing);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.what(), std::string("There is no port ") + kMissing);
    }
    EXPECT_EQ(statuses, std::vector<std::string>{std::string("Opening Comm ") + kMissing});
    EXPECT_EQ(server.LineName, "");
    EXPECT_FALSE(server.PortHandle.IsOpen());
}

// Each reason a port gives no calculator has its own text, which the window and tethra show
// as it is. A port this user may not open is tested through tethra, as another user.
TEST_F(Connection, AFailedOpenSaysWhy) {
    PtyPeer held, silent;
    // Must live until the loop ends: this open handle is what makes the held port busy.
    TPortHandle holder = OpenPort(held.Path(), 9600);
    // mkstemp writes the final name over the X's, so this must be a writable array and may be
    // copied to file only after the call.
    char fileName[] = "/tmp/tethra-not-a-port-XXXXXX";
    const int fd = ::mkstemp(fileName);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const std::string file = fileName;
    const struct {
        std::string port, text;
    } cases[] = {
        {kMissing, std::string("There is no port ") + kMissing},
        {held.Path(), held.Path() + " is busy: another program holds it"},
        {file, file + " is not a serial line"},
        {"/dev/null", "/dev/null is not a serial line"},
        {silent.Path(), "No answer from a calculator on " + silent.Path() +
                            ": is its XModem server running? (RShift RightArrow)"},
    };
    for (const auto& c : cases) {
        try {
            server.OpenLine(c.port);
            ADD_FAILURE() << c.port << " opened";
        } catch (const Exception& e) {
            EXPECT_EQ(e.what(), c.text);
        }
        EXPECT_EQ(server.LineName, "") << c.port;
        EXPECT_FALSE(server.PortHandle.IsOpen()) << c.port;
    }
    ::unlink(fileName);
    // Only the first byte is compared, so the test does not depend on what the server sends after
    // its request goes unanswered.
    EXPECT_EQ(silent.AllReceived().substr(0, 1), "V") << "the silent port was opened and asked";
}

TEST_F(Connection, AutoTriesPortsInCaseInsensitiveOrderUntilOneAnswers) {
    PtyPeer peer;
    // Sorted without regard to case, "/dev/Zmissing" comes after "/dev/pts/N" and is never
    // tried; "/dev/amissing" comes first and fails without a message of its own.
    server.PortLister = [&] {
        // A plain byte comparison would put Z (0x5A) before p and a, and "/dev/Zmissing" would
        // then appear in the statuses.
        return tests::PortsAt({"/dev/Zmissing", peer.Path(), "/dev/amissing"});
    };
    std::thread calc([&] { AnswerVersion(peer, "Kalix"); });
    server.OpenLine("auto");
    calc.join();
    EXPECT_EQ(server.LineName, peer.Path());
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"Opening Comm /dev/amissing", "Opening Comm " + peer.Path(),
                                        "Device connected on " + peer.Path()}));
}

TEST_F(Connection, AutoWithNoPortsReportsNothingDetected) {
    server.PortLister = [] { return std::vector<kalix::TPortRecord>(); };
    // With no ports to try, auto returns normally and gives its reason as a status, where a named
    // port would throw.
    server.OpenLine("Auto");
    EXPECT_EQ(server.LineName, "");
    EXPECT_EQ(statuses, std::vector<std::string>{
                            "No device detected. Check: The cable connection. If the device "
                            "is turned ON"});
}

TEST_F(Connection, SpeedChangeWithoutALineOnlyStoresIt) {
    server.SetBaudRate(kalix::LineSpeed::Bps9600);  // unchanged: nothing at all
    server.SetBaudRate(kalix::LineSpeed::Bps2400);
    EXPECT_EQ(server.Speed, kalix::LineSpeed::Bps2400);
    EXPECT_TRUE(statuses.empty());
}
