/*
 * Plays the calculator at the far end of a line and checks the exact bytes the server sends and
 * accepts. A frame is a two-byte length, high byte first, then the data, then the low eight bits
 * of the data's sum. A server call that waits for an answer blocks its thread, so the scripted
 * answers run in a second one, joined before the bytes and statuses are compared. The peer's
 * record of received bytes grows through a whole test, so expected counts cover the earlier
 * exchanges too.
 */
#include <thread>

#include "link/Blocks.h"
#include "platform/Clock.h"
#include "tests/link/ServerFixture.h"

using namespace kalix;

using namespace std::chrono;

using Framing = ServerOnPeer;

// The literals are split because A, B and C are hex digits and would be read into the escape
// before them; the explicit lengths keep the zero bytes. The sum is 0x41 + 0x42 + 0x43 = 0xC6, and
// 300 is 0x012C.
TEST_F(Framing, SentFramesCarryBigEndianLengthDataAndSum) {
    struct Case {
        ByteString data, expectedStart;
    } cases[] = {
        {"ABC", ByteString("\x00\x03"
                           "ABC"
                           "\xC6",
                           6)},
        {"", ByteString("\x00\x00\x00", 3)},
        {ByteString(300, 'x'), ByteString("\x01\x2C", 2)},
    };
    for (const Case& c : cases) {
        std::thread calc([&] {
            peer.Take(c.data.size() + 3);
            peer.Send(ByteString(1, ACK));
        });
        server.SendFramed(c.data);
        calc.join();
    }
    const std::string wire = peer.AllReceived();
    EXPECT_EQ(wire.substr(0, 9), ByteString("\x00\x03"
                                            "ABC"
                                            "\xC6\x00\x00\x00",
                                            9));
    EXPECT_EQ(wire.substr(9, 2), ByteString("\x01\x2C", 2));
    EXPECT_EQ(wire.size(), 6u + 3u + 303u);
    EXPECT_TRUE(statuses.empty());
}

TEST_F(Framing, FrameNakedFiveTimesReportsFourTimesThenRaises) {
    const ByteString frame("\x00\x01Z\x5A", 4);
    std::thread calc([&] {
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(peer.Take(4), frame) << "sending " << i + 1;
            peer.Send(ByteString(1, NAK));
        }
    });
    try {
        server.SendFramed("Z");
        ADD_FAILURE() << "no error after five NAKs";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), ConnectionError);
    }
    calc.join();
    // The first four NAKs are each reported and the fifth raises instead, so five sendings of a
    // 4-byte frame put 20 bytes on the wire.
    EXPECT_EQ(statuses, std::vector<std::string>(4, ConnectionError));
    EXPECT_EQ(peer.AllReceived().size(), 5 * frame.size());
}

TEST_F(Framing, OversizedFrameIsRefusedWithNothingSent) {
    // 65536 is one more than two length bytes can carry.
    EXPECT_THROW(server.SendFramed(ByteString(65536, 'a')), Exception);
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_TRUE(peer.AllReceived().empty());
}

TEST_F(Framing, ReplyIsAcknowledgedWithExactlyOneAck) {
    struct Case {
        // The last data holds 0x15 and 0x06, the NAK and ACK bytes, which inside a frame must pass
        // as plain data.
        ByteString data;
    } cases[] = {{""}, {"Kalix"}, {ByteString("\x00\xFF\x15\x06", 4)}};
    for (const Case& c : cases) {
        peer.Send(Frame(c.data));
        EXPECT_EQ(server.ReadReply(500), c.data);
    }
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(peer.AllReceivedOnce(3), ByteString(3, ACK));
}

TEST_F(Framing, SilentLineCostsFourNaksThenRaises) {
    const auto start = platform::Clock::now();
    EXPECT_THROW(server.ReadReply(500), Exception);
    const long took = MsSince(start);
    EXPECT_EQ(peer.AllReceivedOnce(4), ByteString(4, NAK));
    // Four times: 150 ms wait, 500 + 2 x 30 ms time-out, a drain of about 350 ms.
    EXPECT_GE(took, 4000);
    // One round is 150 + 560 + 350 = 1060 ms, so four take about 4240 ms; three would end near
    // 3180, under the lower bound.
    EXPECT_LT(took, 5500);
}

// A frame that fails its check is drained and asked for again at once, like a missing header.
TEST_F(Framing, BadFrameIsDrainedAndNakedAndTheResentCopyIsTaken) {
    ByteString bad = Frame("hello");
    // Only the sum byte changes, so the length and the data still look right and the sum check
    // alone can reject the frame.
    bad.back() = static_cast<char>(bad.back() + 1);
    peer.Send(bad);
    std::thread calc([&] {
        EXPECT_EQ(peer.Take(1, seconds(5)), ByteString(1, NAK));
        // The good copy has to wait for the NAK, or the drain would swallow it with the bad one.
        peer.Send(Frame("hello"));
    });
    EXPECT_EQ(server.ReadReply(2000), "hello");
    calc.join();
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(peer.AllReceivedOnce(2), ByteString("\x15\x06", 2));
}

TEST_F(Framing, NakAfterASilentHeaderMakesTheCalculatorResend) {
    std::thread calc([&] {
        EXPECT_EQ(peer.Take(1, seconds(5)), ByteString(1, NAK));
        peer.Send(Frame("again"));
    });
    EXPECT_EQ(server.ReadReply(500), "again");
    calc.join();
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(peer.AllReceivedOnce(2), ByteString("\x15\x06", 2));
}

// An announcement beyond what the caller takes, or one whose bytes stop coming, is a failed
// frame: never acknowledged, and four of them end the reply.
TEST_F(Framing, AnnouncementsThatAreNotTakenEndInTheConnectionError) {
    struct Case {
        const char* name;
        int maxLength;
    } cases[] = {{"more than the caller takes", 100}, {"bytes that stop coming", 65535}};
    // The first limit, 100, rules out 10001 bytes from the header alone; the second, 65535, admits
    // them, but only 40 ever follow.
    for (const Case& c : cases) {
        const std::size_t before = peer.AllReceived().size();
        std::thread calc([&] {
            for (int i = 0; i < 4; ++i) {
                peer.Send(ByteString("\x27\x11", 2) + ByteString(40, 'q'));  // 10001 announced
                if (peer.Take(1, seconds(30)) != ByteString(1, NAK)) return;
            }
        });
        try {
            server.ReadReply(500, c.maxLength);
            ADD_FAILURE() << c.name << ": a reply was taken";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), ConnectionError) << c.name;
        }
        calc.join();
        EXPECT_EQ(peer.AllReceived().substr(before), ByteString(4, NAK)) << c.name;
    }
}

TEST_F(Framing, CommandLetterFollowsADrainOfTheLine) {
    peer.Send("left over from an earlier reply");
    const auto start = platform::Clock::now();
    server.SendCommand('V');
    EXPECT_GE(MsSince(start), 360);  // a quiet pass of about 350 ms, then 20 ms
    // The leftovers are dropped without an answer: no NAK or ACK precedes the letter.
    EXPECT_EQ(peer.AllReceived(), "V");
}
