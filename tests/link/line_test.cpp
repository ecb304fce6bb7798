/*
 * Exercises the port functions on a real pseudo-terminal: opening, timed reads, draining with
 * Resync, and closing. Most timing checks pair a lower bound, which shows that a wait took place,
 * with an upper one, which shows that it was not repeated. The last tests separate two kinds of
 * missing line, a handle that holds no port and an open port whose far end has gone. Failures in
 * using either must surface as the same connection error.
 */
#include "link/Line.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "tests/common/PtyPeer.h"

using namespace kalix;

using namespace std::chrono;

namespace {

long MsSince(platform::Clock::time_point start) {
    // The cast drops fractions of a millisecond, so a lower bound is met only once that many whole
    // milliseconds have passed.
    return static_cast<long>(duration_cast<milliseconds>(platform::Clock::now() - start).count());
}

struct OpenLineFixture : ::testing::Test {
    PtyPeer peer;
    // Declared after the peer because its initializer needs the peer's path; the destructor's body
    // closes it while the peer still exists.
    TPortHandle port = OpenPort(peer.Path(), 9600);
    ~OpenLineFixture() override { ClosePort(port); }
};

}  // namespace

TEST(Line, ErrorsCarryTheirExactTexts) {
    try {
        RaiseError("x");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Error (x)");
    }
    try {
        OpenPort("/dev/tethra-no-such-port", 9600);
        FAIL();
    } catch (const PortOpenFailed& e) {
        EXPECT_STREQ(e.what(), "There is no port /dev/tethra-no-such-port");
    }
    TPortHandle none;
    EXPECT_NO_THROW(ClosePort(none));
}

TEST_F(OpenLineFixture, ShortReadZeroFillsTheRestOfTheBuffer) {
    SetReadTimeouts(port, 100, 0);
    peer.Send("abc");
    // Filled with x so that the zeros can be told from bytes left untouched: 3 arrive, the other 7
    // are cleared, and the size stays 10.
    ByteString buffer(10, 'x');
    EXPECT_EQ(ReadBytes(port, buffer), 3);
    EXPECT_EQ(buffer, ByteString("abc\0\0\0\0\0\0\0", 10));
}

TEST_F(OpenLineFixture, EveryReadWaits150MsFirstEvenForNothing) {
    // With both time-outs at zero and no byte wanted, only the fixed 150 ms wait remains to be
    // measured.
    SetReadTimeouts(port, 0, 0);
    ByteString empty;
    const auto start = platform::Clock::now();
    EXPECT_EQ(ReadBytes(port, empty), 0);
    EXPECT_GE(MsSince(start), 150);
    EXPECT_LT(MsSince(start), 400);
}

TEST_F(OpenLineFixture, ResyncOnAQuietLineTakesOnePassAndLeavesTheCallersTimeouts) {
    auto start = platform::Clock::now();
    // The 700 is the time-out to leave in force afterwards, not the drain's own: one quiet pass of
    // about 350 ms ends well before it.
    Resync(port, 700, 0);
    const long took = MsSince(start);
    EXPECT_GE(took, 340);
    EXPECT_LT(took, 700);
    // The caller's constant is in force: a read of nothing now lasts 150 + 700 ms.
    ByteString one(1, '\0');
    start = platform::Clock::now();
    ReadBytes(port, one);
    EXPECT_GE(MsSince(start), 840);
}

TEST_F(OpenLineFixture, ResyncTreatsNulBytesAsSilence) {
    peer.Send(ByteString(5, '\0'));
    const auto start = platform::Clock::now();
    Resync(port, 200, 0);
    // Had the NULs counted as noise, a second pass of about 350 ms would have been needed,
    // reaching some 700 ms.
    EXPECT_LT(MsSince(start), 700);
}

TEST_F(OpenLineFixture, ResyncDrainsNoiseThenReturns) {
    std::thread noise([&] {
        for (int i = 0; i < 8; ++i) {
            peer.Send("noise");
            // The gap is shorter than a pass of about 350 ms, so no pass can be quiet while the
            // bursts go on.
            platform::Clock::SleepFor(milliseconds(100));
        }
    });
    const auto start = platform::Clock::now();
    Resync(port, 200, 0);
    noise.join();
    EXPECT_GE(MsSince(start), 800);  // not quiet before the noise ends
}

TEST_F(OpenLineFixture, ResyncOnALineThatNeverFallsQuietGivesUp) {
    std::atomic<bool> stop{false};
    std::thread noise([&] {
        while (!stop) {
            peer.Send("#");
            platform::Clock::SleepFor(milliseconds(50));
        }
    });
    try {
        Resync(port, 200, 0);
        // This must not be FAIL, which returns at once: the noise thread would be destroyed
        // unjoined, and that terminates the program.
        ADD_FAILURE() << "Resync returned on a line that never fell quiet";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), ConnectionError);
    }
    stop = true;
    noise.join();
}

namespace {

struct LineUse {
    const char* name;
    std::function<void()> use;
};

void ExpectEachRaisesTheConnectionError(const std::vector<LineUse>& uses) {
    for (const LineUse& u : uses) {
        SCOPED_TRACE(u.name);
        try {
            u.use();
            // A non-fatal failure, so the remaining uses are still tried; the trace names the one
            // that failed.
            ADD_FAILURE() << "no failure";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), ConnectionError);
        }
    }
}

}  // namespace

// An empty handle is no line: what would use the line raises the connection error, what only
// lets it go does nothing.
TEST(Line, AnEmptyHandleIsNoLine) {
    TPortHandle none;
    ByteString one(1, '\0');
    ExpectEachRaisesTheConnectionError({
        {"SetReadTimeouts", [&] { SetReadTimeouts(none, 100, 0); }},
        {"ReadBytes", [&] { ReadBytes(none, one); }},
        {"ReadBytes with time-outs",
         [&] {
             ReadBytes(none, one, {0, 0});
         }},
        {"WriteBytes", [&] { WriteBytes(none, "x"); }},
        {"Resync", [&] { Resync(none, 100, 0); }},
    });
    // PurgeInput does nothing only for an empty handle; on an open port whose far end is gone it
    // raises, as the next test shows.
    EXPECT_NO_THROW(PurgeInput(none));
    EXPECT_NO_THROW(ClosePort(none));
    EXPECT_FALSE(none.IsOpen());
}

// When the far end of the terminal is gone, discarding input and writing fail as the connection
// error; closing still never raises, and leaves no line.
TEST(Line, ALineWhoseFarEndIsGone) {
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    // Opened by path while the master still exists; closing both descriptors afterwards leaves a
    // handle that is open but has nothing behind it.
    TPortHandle port = OpenPort(name, 9600);
    ::close(master);
    ::close(slave);
    ExpectEachRaisesTheConnectionError({
        {"PurgeInput", [&] { PurgeInput(port); }},
        {"WriteBytes", [&] { WriteBytes(port, "x"); }},
    });
    EXPECT_NO_THROW(ClosePort(port));
    EXPECT_FALSE(port.IsOpen());
}
