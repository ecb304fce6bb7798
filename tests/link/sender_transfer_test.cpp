// TYModemTX against a scripted receiver on a real pseudo-terminal, with the real pacing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "link/Transfer.h"
#include "platform/Clock.h"
#include "tests/common/PtyPeer.h"
#include "tests/link/ReportLog.h"

using namespace kalix;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Independent bitwise forms of the three checks.
std::string SumField(const std::string& d) {
    // Summing in an unsigned and masking only at the end gives the low eight bits of the total:
    // bytes FF and 02 add up to 0x101 and yield the single byte 01. Reading through unsigned char
    // stops bytes above 7F from counting as negative.
    unsigned s = 0;
    for (unsigned char c : d) s += c;
    return std::string(1, static_cast<char>(s & 0xFF));
}
// Works from the low bit up, so poly must be given in bit-reversed form: 0xA001 stands for 0x8005
// and 0x8408 for 0x1021. The register starts at zero, and no bits are inverted at the end.
unsigned Crc16Reflected(const std::string& d, unsigned poly) {
    unsigned crc = 0;
    for (unsigned char c : d) {
        crc ^= c;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ poly : crc >> 1;
    }
    return crc & 0xFFFF;
}
std::string ArcField(const std::string& d) {  // low byte first
    const unsigned c = Crc16Reflected(d, 0xA001);
    return {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
}
std::string KermitField(const std::string& d) {  // high byte first
    const unsigned c = Crc16Reflected(d, 0x8408);
    return {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
}

// Builds the three header bytes and the 1024 data bytes but not the check, which callers compute
// over substr(3) and append themselves. Block 1 starts 02 01 FE. The number is kept to eight bits,
// and number plus complement is always 255.
std::string Block(int n, std::string data) {
    // This both pads short data with zeros and cuts longer data to 1024 bytes, so the caller must
    // split a file before calling.
    data.resize(1024, '\0');
    std::string b;
    b += '\x02';
    b += static_cast<char>(n & 0xFF);
    b += static_cast<char>(255 - (n & 0xFF));
    return b + data;
}

// Yields values 1 to 251 only, so file data can't be mistaken for the zero fill. The pattern
// repeats every 251 bytes, and 1024 is no multiple of that, so neighbouring blocks differ and a
// block sent twice or out of place is noticed.
std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + 3) % 251 + 1);
    return s;
}

class SenderTest : public ::testing::Test {
  protected:
    SenderTest() {
        // Process id and test name keep parallel runs apart. The name of a parameterised test
        // contains a slash, so this path can be two levels deep, which is why create_directories
        // is used below.
        dir_ = fs::temp_directory_path() /
               ("tethra-tx-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The port is the other end of the peer's pseudo-terminal, so peer_ has to exist first; as
        // a member it is built before this body runs.
        line_ = OpenPort(peer_.Path(), 9600);
    }
    ~SenderTest() override {
        // Members are destroyed only after this body, so the port is closed while its peer still
        // exists.
        ClosePort(line_);
        fs::remove_all(dir_);
    }
    std::string WriteFile(const std::string& content) {
        const std::string path = (dir_ / "source.bin").string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a sender can read it. An existing file is replaced.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Runs a sender on the file while `script` plays the receiver; serves the reports.
    bool Run(const std::string& path, const std::function<void(PtyPeer&)>& script) {
        // The script runs on its own thread while SendFile blocks this one. It captures by
        // reference, so the join below must come before the return: only then may a test read what
        // its script stored in local variables.
        std::thread receiver([&] { script(peer_); });
        const bool ok = SendFile(line_, path, {{}, RecordInto(reports_)}).succeeded;
        receiver.join();
        return ok;
    }
    std::vector<std::string> Texts(int kind) const { return TextsOf(reports_, kind); }

    fs::path dir_;
    PtyPeer peer_;
    TPortHandle line_;
    std::vector<Reported> reports_;
};

// What the sender is expected to put on the line when it gives up, whatever the cause.
const std::string kCans(3, '\x18');

}  // namespace

TEST_F(SenderTest, EachStartSignalChoosesItsCheckForTheWholeFile) {
    // Each start byte is paired with the independent check function that the blocks of that run
    // must carry.
    const struct {
        char signal;
        std::string (*field)(const std::string&);
    } cases[] = {{'\x15', SumField}, {'C', ArcField}, {'D', KermitField}};
    const std::string content = Pattern(1025);  // two blocks, the second one byte of the file
    const std::string path = WriteFile(content);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.signal));
        reports_.clear();
        const std::string block1 = Block(1, content.substr(0, 1024));
        const std::string block2 = Block(2, content.substr(1024));
        // The check covers the 1024 data bytes, fill included, and leaves out the three header
        // bytes.
        const std::string expected1 = block1 + c.field(block1.substr(3));
        const std::string expected2 = block2 + c.field(block2.substr(3));
        std::string got1, got2, eot;
        const bool ok = Run(path, [&](PtyPeer& p) {
            // The start byte goes out once and every later reply is a plain ACK, so the second
            // block shows whether the choice of check was kept.
            p.Send(std::string(1, c.signal));
            got1 = p.Take(expected1.size());
            p.Send("\x06");
            got2 = p.Take(expected2.size());
            p.Send("\x06");
            eot = p.Take(1);
            p.Send("\x06");
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(got1, expected1);
        EXPECT_EQ(got2, expected2);
        // Offset 4 skips the three header bytes and the single file byte.
        EXPECT_EQ(got2.substr(4, 1023), std::string(1023, '\0'));  // fill after the last byte
        EXPECT_EQ(eot, "\x04");
        EXPECT_EQ(Texts(rkStatus), (std::vector<std::string>{
                                       "Connecting ...", "Copying " + path,
                                       "source.bin sent at " + std::to_string(1025) + " byte/s"}));
        const std::vector<std::string> progress = Texts(rkProgress);
        ASSERT_EQ(progress.size(), 2u);
        // The count is of bytes before the block being sent, so the first block shows 0. The
        // comparison stops at the bracket and leaves the percentage unchecked here.
        EXPECT_EQ(progress[0].substr(0, progress[0].find("(")),
                  "Send Packet 1\r\n0/1025 bytes\r\n");
        // 1024 of 1025 bytes is 99.9 percent, which is shown cut down to 99 and not rounded up to
        // 100.
        EXPECT_EQ(progress[1].substr(0, progress[1].find(")") + 1),
                  "Send Packet 2\r\n1024/1025 bytes\r\n(99%)");
        EXPECT_TRUE(Texts(rkError).empty());
        ASSERT_FALSE(reports_.empty());
        EXPECT_EQ(reports_.back().kind, rkDone);
    }
}

TEST_F(SenderTest, EmptyFileSendsNoBlockOnlyTheEndOfFile) {
    const std::string path = WriteFile("");
    const bool ok = Run(path, [](PtyPeer& p) {
        p.Send("\x15");
        // ACK is sent only for an EOT. If a block came instead, the script would fall silent and
        // the comparison of all received bytes would fail.
        if (p.Take(1) == "\x04") p.Send("\x06");
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(peer_.AllReceived(), "\x04");
    EXPECT_TRUE(Texts(rkProgress).empty());
    EXPECT_EQ(Texts(rkStatus).back(), "source.bin sent at 0 byte/s");
}

// Replies to successive sendings of one block: how many sendings there are and how it ends.
enum Reply { kAck, kNak, kSilence, kNoise, kCan };
// One reply is listed for each expected sending of the block, so the length of the list is also
// the expected number of sendings.
struct ReplyCase {
    const char* name;
    std::vector<Reply> replies;
    bool succeeds;
};
// GoogleTest finds this overload through the argument's type and prints the case name in place of
// the raw bytes of the struct.
void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}
class SenderReplies : public SenderTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(SenderReplies, SendingsAndOutcome) {
    const ReplyCase& c = GetParam();
    const std::string path = WriteFile("hello");
    // One sending is 1028 bytes: 3 of header, 1024 of data and a one-byte sum, since the script
    // starts with NAK.
    const std::string frame = Block(1, "hello") + SumField(Block(1, "hello").substr(3));
    const bool ok = Run(path, [&](PtyPeer& p) {
        p.Send("\x15");
        for (Reply r : c.replies) {
            // A wrong or missing sending ends the script early. The thread makes no assertion
            // itself; the byte comparison after the run reports the difference.
            if (p.Take(frame.size()) != frame) return;
            switch (r) {
                case kAck:
                    p.Send("\x06");
                    break;
                case kNak:
                    p.Send("\x15");
                    break;
                case kSilence:
                    break;
                case kNoise:
                    // Any byte that is not ACK, NAK or CAN would do; it must lead to a new sending
                    // without using up an attempt.
                    p.Send("x");
                    break;
                case kCan:
                    p.Send("\x18");
                    break;
            }
        }
        if (c.succeeds && p.Take(1) == "\x04") p.Send("\x06");
    });
    EXPECT_EQ(ok, c.succeeds);
    std::string expected;
    for (std::size_t i = 0; i < c.replies.size(); ++i) expected += frame;
    // A successful run ends with one EOT, a failed one with the CANs and no EOT.
    expected += c.succeeds ? "\x04" : kCans;
    const std::string all = peer_.AllReceived();
    // Sizes are compared first because they give a readable failure: 11 sendings and an EOT are
    // 11309 bytes, and dividing by 1028 gives back 11. The contents are then compared as a plain
    // bool, so that kilobytes of binary are not printed.
    EXPECT_EQ(all.size(), expected.size()) << "sendings: " << all.size() / frame.size();
    EXPECT_TRUE(all == expected);
    if (!c.succeeds) {
        EXPECT_EQ(Texts(rkError), std::vector<std::string>{ConnectionError});
    }
    EXPECT_EQ(reports_.back().kind, rkDone);
}

// The limit lies between the first two cases: ten failed sendings may still be followed by a good
// one, while the eleventh failure ends the transfer. The noise case has twelve sendings, so it
// could not succeed if the stray byte counted as a failure.
INSTANTIATE_TEST_SUITE_P(
    Block, SenderReplies,
    ::testing::Values(
        ReplyCase{"TenNaksThenAck",
                  {kNak, kNak, kNak, kNak, kNak, kNak, kNak, kNak, kNak, kNak, kAck},
                  true},
        ReplyCase{"ElevenNaks", std::vector<Reply>(11, kNak), false},
        ReplyCase{"NaksAndSilenceCountTogether",
                  {kNak, kNak, kNak, kNak, kNak, kNak, kNak, kNak, kNak, kNak, kSilence},
                  false},
        ReplyCase{"NoiseIsDrainedNotCounted",
                  {kNoise, kNak, kNak, kNak, kNak, kNak, kNak, kNak, kNak, kNak, kNak, kAck},
                  true},
        ReplyCase{"CanEndsAtOnce", {kCan}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SenderTest, SilentReplyWaitsOutTheReceiversPauseAndDrainsBeforeSendingAgain) {
    const std::string path = WriteFile("x");
    const bool ok = Run(path, [](PtyPeer& p) {
        p.Send("C");
        // After the start byte C the check takes two bytes, so a sending is 1029 bytes long.
        p.Take(1029);  // first sending: no answer
        p.Take(1029);
        p.Send("\x06");
        if (p.Take(1) == "\x04") p.Send("\x06");
    });
    EXPECT_TRUE(ok);
    const auto log = peer_.Log();
    // The log holds one entry per byte: two sendings and the EOT. Entry 1028 is therefore the last
    // byte of the first sending and entry 1029 the first byte of the second.
    ASSERT_EQ(log.size(), 2 * 1029u + 1);
    const auto gap =
        std::chrono::duration_cast<std::chrono::milliseconds>(log[1029].at - log[1028].at);
    // 150 ms before the read, its 2000 ms time-out and the 2100 ms a receiver that lost a byte
    // waits before its NAK, then a drain of at least one quiet pass (350 ms).
    EXPECT_GE(gap.count(), 4600);
    // The four waits add up to exactly 4600 ms. The upper bound leaves 1600 ms for further quiet
    // passes and scheduling, yet still catches a second time-out of 2000 ms.
    EXPECT_LT(gap.count(), 6200);
}

struct StartCase {
    const char* name;
    std::string bytes;
    bool succeeds;
};
void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}
class SenderStart : public SenderTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(SenderStart, GivesUpAfterSixUselessBytes) {
    const StartCase& c = GetParam();
    // The file is opened only after a start signal: a missing one is never noticed here.
    const std::string path = c.succeeds ? WriteFile("") : (dir_ / "no such file").string();
    const bool ok = Run(path, [&](PtyPeer& p) {
        p.Send(c.bytes);
        if (c.succeeds && p.Take(1) == "\x04") p.Send("\x06");
    });
    EXPECT_EQ(ok, c.succeeds);
    if (c.succeeds) {
        EXPECT_EQ(peer_.AllReceived(), "\x04");
    } else {
        EXPECT_EQ(Texts(rkError), std::vector<std::string>{ConnectionError});
        EXPECT_EQ(peer_.AllReceived(), kCans);
    }
}

// The first case needs an explicit length because its fifth byte is zero and would end a C string.
// It puts the NAK in sixth place, right after five useless bytes, so it shows that the limit is
// not reached one byte early.
INSTANTIATE_TEST_SUITE_P(Signal, SenderStart,
                         ::testing::Values(StartCase{"FiveUselessThenNak",
                                                     std::string("xyz\x06\x00\x15", 6), true},
                                           StartCase{"SixUseless", "abcdef", false},
                                           StartCase{"FiveUselessThenSilence", "abcde", false},
                                           StartCase{"Can", "\x18", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SenderTest, UnopenableAndUnreadableFilesFailAfterTheStartSignal) {
    const std::string missing = (dir_ / "missing.bin").string();
    const std::string folder = dir_.string();
    const std::string fifo = (dir_ / "fifo").string();  // that nobody writes to
    // Opening a FIFO for reading normally blocks until a writer appears, so this case would hang
    // if the sender opened it like a plain file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {missing, "Error (Unable to open file " + missing + " " + std::to_string(ENOENT) +
                      ": No such file or directory)"},
        {folder, "Error (Cannot read from file " + std::to_string(EISDIR) + ")"},
        {fifo, "Error (Unable to open file " + fifo + " " + std::to_string(EINVAL) +
                   ": it is a FIFO, not a file that can be sent)"},
        {"/dev/zero", "Error (Unable to open file /dev/zero " + std::to_string(EINVAL) +
                          ": it is a character device, not a file that can be sent)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        reports_.clear();
        const auto start = platform::Clock::now();
        // The script ends right after its NAK, so the CANs are still unread when Run returns. The
        // Take below collects them, which also keeps them out of the next case.
        const bool ok = Run(c.path, [](PtyPeer& p) { p.Send("\x15"); });
        const auto took = platform::Clock::now() - start;
        EXPECT_FALSE(ok);
        EXPECT_EQ(peer_.Take(3, 3s), kCans);
        EXPECT_EQ(Texts(rkError), std::vector<std::string>{c.error});
        EXPECT_EQ(reports_.back().kind, rkDone);
        EXPECT_EQ(reports_.back().text, "");
        EXPECT_GE(took, 2000ms);  // the failure text stays up for the pause
    }
}

TEST_F(SenderTest, TenEndOfFilesWithoutAckFail) {
    const std::string path = WriteFile("");
    const bool ok = Run(path, [](PtyPeer& p) {
        p.Send("\x15");
        // The replies alternate, NAK on even turns and CAN on odd ones. While a block is pending a
        // single CAN ends the transfer, but here all ten EOTs must still be sent before the
        // closing CANs.
        for (int i = 0; i < 10; ++i)
            if (p.Take(1) == "\x04") p.Send(i % 2 ? "\x18" : "\x15");  // CAN only repeats too
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(peer_.AllReceived(), std::string(10, '\x04') + kCans);
    EXPECT_EQ(Texts(rkError), std::vector<std::string>{ConnectionError});
}

TEST_F(SenderTest, StopRequestEndsTheWaitForTheStartSignal) {
    const std::string path = WriteFile("abc");
    std::stop_source stop;
    platform::Clock::time_point start;
    // Run is not used here because it passes an empty stop token. No script plays the receiver
    // either, so the sender sees nothing but silence.
    std::thread stopper([&] {
        platform::Clock::SleepFor(300ms);
        start = platform::Clock::now();
        stop.request_stop();
    });
    const TTransferOutcome outcome =
        SendFile(line_, path, {stop.get_token(), RecordInto(reports_)});
    // The stopper writes start, so it must be joined before start is read. The time is measured
    // from the stop request and not from the beginning of the transfer.
    stopper.join();
    EXPECT_LT(platform::Clock::now() - start, 5000ms);  // one silent read and the pause
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(peer_.Take(3, 3s), kCans);
    EXPECT_EQ(Texts(rkError), std::vector<std::string>{ConnectionError});
}

// The file is read as the transfer is made: one that is rewritten before the start signal, or
// cut short while its blocks go, is sent whole as it was, never as a short object.
TEST_F(SenderTest, AFileChangedDuringTheTransferIsSentAsItWasAtItsStart) {
    // 3000 bytes make three blocks, the last with 952 bytes of data and 72 of fill.
    const std::string content = Pattern(3000);
    const std::string path = WriteFile(content);
    std::vector<std::string> blocks;
    const bool ok = Run(path, [&](PtyPeer& p) {
        // Gives SendFile, which starts just after this thread, time to begin with the original
        // content before the file is overwritten.
        platform::Clock::SleepFor(300ms);
        std::ofstream(path, std::ios::binary) << "rewritten";
        p.Send("\x15");
        for (int n = 1; n <= 3; ++n) {
            blocks.push_back(p.Take(3 + 1024 + 1));
            // The file holds the nine bytes written above by now, so this sets its size to 100,
            // still far below the 3000 that the sender must deliver.
            fs::resize_file(path, 100);
            p.Send("\x06");
        }
        if (p.Take(1) == "\x04") p.Send("\x06");
    });
    EXPECT_TRUE(ok);
    ASSERT_EQ(blocks.size(), 3u);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        // For the last block substr stops at the end of the content and returns 952 bytes, which
        // Block then fills up.
        const std::string data = content.substr(static_cast<std::size_t>(n - 1) * 1024, 1024);
        const std::string block = Block(n, data);
        EXPECT_EQ(blocks[n - 1], block + SumField(block.substr(3)));
    }
    const std::vector<std::string> progress = Texts(rkProgress);
    ASSERT_EQ(progress.size(), 3u);
    // The total must still be the original 3000, and 2048 is what the first two blocks carried.
    EXPECT_NE(progress[2].find("2048/3000 bytes"), std::string::npos) << progress[2];
}
