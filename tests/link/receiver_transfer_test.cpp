// TYModemRX against a scripted sender on a real pseudo-terminal, with the real pacing.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "link/Transfer.h"
#include "platform/Clock.h"
#include "tests/common/ClockRate.h"
#include "tests/common/PtyPeer.h"
#include "tests/common/TestFiles.h"
#include "tests/link/ReportLog.h"

using namespace kalix;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A block as a sender puts it on the line, built from the layout: start byte, number,
// complement, data filled to the block size with 0x1A, 8-bit sum of the data.
std::string Block(int n, std::string data, std::size_t size = 1024) {
    data.resize(size, '\x1A');
    std::string b(1, size == 128 ? '\x01' : '\x02');
    b += static_cast<char>(n & 0xFF);
    b += static_cast<char>(255 - (n & 0xFF));
    b += data;
    unsigned sum = 0;
    for (unsigned char c : data) sum += c;
    return b + static_cast<char>(sum & 0xFF);
}

std::string Pattern(std::size_t n, int seed = 0) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 13 + seed) % 256);
    return s;
}

const std::string kAck = "\x06", kNak = "\x15", kEot = "\x04", kCans(4, '\x18');

class ReceiverTest : public ::testing::Test {
  protected:
    ReceiverTest() {
        dir_ = fs::temp_directory_path() /
               ("tethra-rx-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        target_ = dir_ / "OBJ";
        line_ = OpenPort(peer_.Path(), 9600);
    }
    ~ReceiverTest() override {
        ClosePort(line_);
        fs::remove_all(dir_);
    }
    // Runs a receiver of `size` bytes into target_ while `script` plays the sender.
    bool Run(std::int32_t size, const std::function<void(PtyPeer&)>& script,
             bool stopAtFirstBlock = false) {
        std::thread sender([&] { script(peer_); });
        std::stop_source stop;
        const TProgressEvent record = RecordInto(reports_);
        const bool ok =
            ReceiveFile(line_, target_.string(), size,
                        {stop.get_token(),
                         [&](const std::string& text, int kind, int position, int total) {
                             record(text, kind, position, total);
                             if (stopAtFirstBlock && kind == rkProgress) stop.request_stop();
                         }})
                .succeeded;
        sender.join();
        return ok;
    }
    std::vector<std::string> Texts(int kind) const { return TextsOf(reports_, kind); }
    // Nothing but the target (if any) is left in the folder: no partial file.
    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_, target_;
    PtyPeer peer_;
    TPortHandle line_;
    std::vector<Reported> reports_;
};

}  // namespace

TEST_F(ReceiverTest, KeepsExactlyTheAnnouncedLength) {
    const std::string content = Pattern(1500);
    const bool ok = Run(1500, [&](PtyPeer& p) {
        if (p.Take(1) != kNak) return;
        p.Send(Block(1, content.substr(0, 1024)));
        if (p.Take(1) != kAck) return;
        p.Send(Block(2, content.substr(1024)));  // 476 bytes of the file, 548 of fill
        if (p.Take(1) != kAck) return;
        p.Send(kEot);  // the sender hears the end's answer
        p.Take(1);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(peer_.AllReceived(), kNak + kAck + kAck + kAck);
    EXPECT_TRUE(ReadFile(target_) == content);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"OBJ"});
    const std::vector<std::string> progress = Texts(rkProgress);
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress[0].substr(0, progress[0].find(")") + 1),
              "Received Packet 1\r\n0/1500 bytes\r\n(0%)");
    EXPECT_EQ(progress[1].substr(0, progress[1].find(")") + 1),
              "Received Packet 2\r\n1024/1500 bytes\r\n(68%)");
    const std::vector<std::string> status = Texts(rkStatus);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].rfind("OBJ Received at ", 0), 0u) << status[0];
    EXPECT_EQ(reports_.back().kind, rkDone);
}

TEST_F(ReceiverTest, EndOfFileAtOnceLeavesAnEmptyFile) {
    std::ofstream(target_) << "older content";
    const bool ok = Run(9, [](PtyPeer& p) {
        if (p.Take(1) != kNak) return;
        p.Send(kEot);
        p.Take(1);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(peer_.AllReceived(), kNak + kAck);
    EXPECT_TRUE(fs::is_regular_file(target_));
    EXPECT_EQ(fs::file_size(target_), 0u);
    EXPECT_EQ(Texts(rkStatus), std::vector<std::string>{"OBJ Received at 0 byte/s"});
    EXPECT_TRUE(Texts(rkProgress).empty());
}

TEST_F(ReceiverTest, ShortBlocksAreAcceptedAndTheirFillDropped) {
    // Three 128-byte blocks for 300 bytes; the last one's 84 bytes beyond them are fill.
    const std::string content = Pattern(300, 5);
    const bool ok = Run(300, [&](PtyPeer& p) {
        if (p.Take(1) != kNak) return;
        for (int n = 1; n <= 3; ++n) {
            p.Send(Block(n, content.substr((n - 1) * 128, 128), 128));
            if (p.Take(1) != kAck) return;
        }
        p.Send(kEot);  // the sender hears the end's answer
        p.Take(1);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(peer_.AllReceived(), kNak + kAck + kAck + kAck + kAck);
    EXPECT_TRUE(ReadFile(target_) == content);
    std::vector<int> positions;
    for (const Reported& r : reports_)
        if (r.kind == rkProgress) positions.push_back(r.position);
    // The progress counts 1024 bytes per block, whatever its size.
    EXPECT_EQ(positions, (std::vector<int>{0, 1024, 2048}));
}

// More than was asked for is an object that changed since it was listed: the transfer stops at
// the first block that shows it, with the CANs, and nothing is written; fill of either kind
// (0x00, 0x1A) beyond the length is not more.
TEST_F(ReceiverTest, MoreThanTheAnnouncedLengthEndsTheTransferAtOnce) {
    const std::string object = Pattern(1500, 3);
    struct Case {
        const char* name;
        std::string block2;  // after a first block of 1024 object bytes
        bool more;
    } cases[] = {
        {"0x00 fill", object.substr(1024) + std::string(548, '\0'), false},
        {"0x1A fill", object.substr(1024), false},
        {"object bytes beyond the length", object.substr(1024) + "edited later", true},
        {"the last byte of the block", object.substr(1024) + std::string(547, '\0') + "x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports_.clear();
        std::ofstream(target_) << "older content";
        const std::size_t before = peer_.AllReceived().size();
        const bool ok = Run(1500, [&](PtyPeer& p) {
            if (p.Take(1) != kNak) return;
            p.Send(Block(1, object.substr(0, 1024)));
            if (p.Take(1) != kAck) return;
            p.Send(Block(2, c.block2));
            if (p.Take(1) != kAck) {
                p.Take(kCans.size() - 1);
                return;
            }
            p.Send(kEot);
            p.Take(1);
        });
        EXPECT_EQ(ok, !c.more);
        EXPECT_EQ(peer_.AllReceived().substr(before),
                  c.more ? kNak + kAck + kCans : kNak + kAck + kAck + kAck);
        EXPECT_EQ(ReadFile(target_), c.more ? "older content" : object);
        EXPECT_EQ(FolderNames(), std::vector<std::string>{"OBJ"});
        if (c.more) {
            EXPECT_EQ(Texts(rkError), std::vector<std::string>{
                                          "Error (The calculator sent more than the 1500 bytes "
                                          "asked for)"});
        }
    }
}

// A sender that never ends (a block beyond the length, and more after it) is stopped at the
// first whole block beyond the length.
TEST_F(ReceiverTest, AWholeBlockBeyondTheLengthIsNeverAcknowledged) {
    int sent = 0;
    TTransferOutcome outcome;
    std::thread sender([&] {
        if (peer_.Take(1) != kNak) return;
        for (int n = 1; n <= 50; ++n) {
            peer_.Send(Block(n, std::string(1024, '\0')));
            ++sent;
            if (peer_.Take(1) != kAck) return;
        }
    });
    outcome = ReceiveFile(line_, target_.string(), 2048, {});
    sender.join();
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.sizeMismatch, TTransferOutcome::TSizeMismatch::More);
    EXPECT_EQ(sent, 3);
    EXPECT_EQ(peer_.AllReceived(), kNak + kAck + kAck + kCans);
    EXPECT_FALSE(fs::exists(target_));
    EXPECT_EQ(FolderNames(), std::vector<std::string>{});
}

struct BadBlockCase {
    const char* name;
    std::string bad;  // sent in place of block 2
};
void PrintTo(const BadBlockCase& c, std::ostream* os) {
    *os << c.name;
}
class ReceiverBadBlock : public ReceiverTest, public ::testing::WithParamInterface<BadBlockCase> {};

// A rejected block costs an error report, a drain and a NAK, and is never written.
TEST_P(ReceiverBadBlock, IsRejectedThenTheGoodCopyAccepted) {
    const std::string content = Pattern(2048, 1);
    const std::string good2 = Block(2, content.substr(1024));
    const bool ok = Run(2048, [&](PtyPeer& p) {
        if (p.Take(1) != kNak) return;
        p.Send(Block(1, content.substr(0, 1024)));
        if (p.Take(1) != kAck) return;
        p.Send(GetParam().bad);
        if (p.Take(1, 6s) != kNak) return;
        p.Send(good2);
        if (p.Take(1) != kAck) return;
        p.Send(kEot);  // the sender hears the end's answer
        p.Take(1);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(peer_.AllReceived(), kNak + kAck + kNak + kAck + kAck);
    EXPECT_TRUE(ReadFile(target_) == content);
    EXPECT_EQ(Texts(rkError), std::vector<std::string>{ConnectionError});
    EXPECT_EQ(Texts(rkProgress).size(), 3u);  // every attempt at a block is reported
}

INSTANTIATE_TEST_SUITE_P(
    Block, ReceiverBadBlock,
    ::testing::Values(
        // The previous block again (its ACK was lost): rejected, not written twice.
        BadBlockCase{"RepeatOfPreviousBlock", Block(1, Pattern(2048, 1).substr(0, 1024))},
        BadBlockCase{"WrongSum",
                     [] {
                         std::string b = Block(2, Pattern(2048, 1).substr(1024));
                         b.back() = static_cast<char>(b.back() + 1);
                         return b;
                     }()},
        BadBlockCase{"WrongComplement",
                     [] {
                         std::string b = Block(2, Pattern(2048, 1).substr(1024));
                         b[2] = 0;
                         return b;
                     }()},
        BadBlockCase{"CutShort", Block(2, Pattern(2048, 1).substr(1024)).substr(0, 600)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReceiverTest, CanInsteadOfAStartByteKeepsTheEarlierFile) {
    std::ofstream(target_) << "older content";
    const bool ok = Run(2048, [](PtyPeer& p) {
        if (p.Take(1) != kNak) return;
        p.Send(Block(1, Pattern(1024)));
        if (p.Take(1) != kAck) return;
        p.Send("\x18");
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(peer_.AllReceived(), kNak + kAck + kCans);
    EXPECT_EQ(ReadFile(target_), "older content");
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"OBJ"});
    EXPECT_EQ(reports_.back().kind, rkDone);
    EXPECT_TRUE(Texts(rkError).empty());  // the receiver reports no failure text
}

TEST_F(ReceiverTest, SixUselessStartBytesEndTheTransfer) {
    // Five noise bytes, each after a NAK, and a silence: the sixth resync and NAK end it.
    const bool ok = Run(100, [](PtyPeer& p) {
        for (int i = 0; i < 5; ++i) {
            if (p.Take(1, 5s) != kNak) return;
            p.Send("?");
        }
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(peer_.AllReceived(), std::string(7, '\x15') + kCans);
    EXPECT_FALSE(fs::exists(target_));
    EXPECT_TRUE(FolderNames().empty());
}

TEST_F(ReceiverTest, CancelRemovesThePartialFileAndSendsCans) {
    std::ofstream(target_) << "older content";
    const bool ok = Run(
        4096,
        [](PtyPeer& p) {
            if (p.Take(1) != kNak) return;
            p.Send(Block(1, Pattern(1024)));
            p.Take(1);
        },
        true);
    EXPECT_FALSE(ok);
    EXPECT_EQ(peer_.AllReceived(), kNak + kAck + kCans);
    EXPECT_EQ(ReadFile(target_), "older content");
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"OBJ"});
}

// A link under the name is neither replaced by a regular file nor followed here: a caller
// that means to write through it names what it leads to.
TEST_F(ReceiverTest, ALinkUnderTheNameIsNeitherReplacedNorFollowed) {
    const fs::path victim = dir_ / "victim";
    std::ofstream(victim) << "must stay";
    fs::create_symlink(victim, target_);
    const bool ok = Run(100, [](PtyPeer&) {});
    EXPECT_FALSE(ok);
    EXPECT_EQ(peer_.AllReceived(), kCans);  // refused before the start signal
    ASSERT_FALSE(reports_.empty());
    EXPECT_EQ(reports_[0].text, "Error (Unable to open file " + target_.string() + " " +
                                    std::to_string(EEXIST) +
                                    ": it is a symbolic link, which is not replaced)");
    EXPECT_EQ(ReadFile(victim), "must stay");
    EXPECT_TRUE(fs::is_symlink(target_));
}

TEST_F(ReceiverTest, AFileThatCannotBeCreatedFailsBeforeTheStartSignal) {
    target_ = dir_ / "no such folder" / "OBJ";
    const bool ok = Run(100, [](PtyPeer&) {});
    EXPECT_FALSE(ok);
    EXPECT_EQ(peer_.AllReceived(), kCans);
    // The PC-side failure is said in words before the end, not left to a bare failure.
    ASSERT_EQ(reports_.size(), 2u);
    EXPECT_EQ(reports_[0].kind, rkError);
    EXPECT_EQ(reports_[0].text, "Error (Unable to open file " + target_.string() + " " +
                                    std::to_string(ENOENT) + ": No such file or directory)");
    EXPECT_EQ(reports_.back().kind, rkDone);
}

// An end of file before the announced length arrived fails: the earlier file stays, no partial
// file is left, the text says so, and the calculator gets the CANs instead of an ACK.
TEST_F(ReceiverTest, EndOfFileBeforeTheAnnouncedLengthFailsAndKeepsTheEarlierFile) {
    struct Case {
        const char* name;
        std::int32_t size;
        int blocksBeforeEot;
        std::string text;
    } cases[] = {
        {"stray EOT after the first of three blocks", 3000, 1,
         "Error (The transfer was cut short: 1024 of 3000 bytes arrived)"},
        {"EOT one block short", 2049, 2,
         "Error (The transfer was cut short: 2048 of 2049 bytes arrived)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports_.clear();
        std::ofstream(target_) << "older content";
        const std::size_t before = peer_.AllReceived().size();
        const bool ok = Run(c.size, [&](PtyPeer& p) {
            if (p.Take(1) != kNak) return;
            for (int n = 1; n <= c.blocksBeforeEot; ++n) {
                p.Send(Block(n, Pattern(1024, n)));
                if (p.Take(1) != kAck) return;
            }
            p.Send(kEot);
            p.Take(kCans.size());
        });
        EXPECT_FALSE(ok);
        EXPECT_EQ(peer_.AllReceived().substr(before),
                  kNak + std::string(c.blocksBeforeEot, '\x06') + kCans);
        EXPECT_EQ(ReadFile(target_), "older content");
        EXPECT_EQ(FolderNames(), std::vector<std::string>{"OBJ"});
        EXPECT_EQ(Texts(rkError), std::vector<std::string>{c.text});
        EXPECT_TRUE(Texts(rkStatus).empty()) << "no closing rate for a failed transfer";
    }
}

// Failures on the PC's side once blocks arrive: the file cannot be written (beyond the
// process's file-size limit, which fails a write as a full disk does) or cannot take its place
// (a folder appeared under the name meanwhile). Each ends in the system's words, CANs where the
// calculator would get its ACK, no partial file, and what was under the name before intact.
TEST_F(ReceiverTest, PcSideFailuresSayWhyAndSendCans) {
    struct Case {
        const char* name;
        std::function<void()> before;  // in this thread, before the receiver starts
        std::function<void()> after1;  // in the sender's thread, once block 1 is acknowledged
        std::string text;
        std::string wire;             // what the calculator hears
        std::function<void()> check;  // what was under the name is as it was
    };
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    const Case cases[] = {
        {"file too large to write",
         [&] {
             std::ofstream(target_) << "older content";
             ::signal(SIGXFSZ, SIG_IGN);
             const rlimit limit{1500, RLIM_INFINITY};
             ::setrlimit(RLIMIT_FSIZE, &limit);
         },
         [] {},
         "Error (Cannot write to file " + target_.string() + " " + std::to_string(EFBIG) +
             ": File too large)",
         kNak + kAck + kCans, [&] { EXPECT_EQ(ReadFile(target_), "older content"); }},
        {"a folder took the name", [&] { fs::remove(target_); },
         [&] {
             fs::create_directory(target_);
             std::ofstream(target_ / "inside") << "kept";
         },
         "Error (Cannot put the received file in place of " + target_.string() + " " +
             std::to_string(EISDIR) + ": Is a directory)",
         kNak + kAck + kAck + kCans, [&] { EXPECT_EQ(ReadFile(target_ / "inside"), "kept"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports_.clear();
        const std::size_t before = peer_.AllReceived().size();
        c.before();
        const bool ok = Run(2048, [&](PtyPeer& p) {
            if (p.Take(1) != kNak) return;
            p.Send(Block(1, Pattern(1024)));
            if (p.Take(1) != kAck) return;
            {
                // The receiver's wait for block 2 must outlast what the test does meanwhile on
                // a loaded disk: the clock runs slow until that block is on the line.
                const TClockRate slow(0.25);
                c.after1();
                p.Send(Block(2, Pattern(1024, 2)));
            }
            if (p.Take(1) != kAck) return static_cast<void>(p.Take(kCans.size() - 1));
            p.Send(kEot);
            p.Take(kCans.size());
        });
        ::setrlimit(RLIMIT_FSIZE, &unlimited);
        EXPECT_FALSE(ok);
        EXPECT_EQ(peer_.AllReceived().substr(before), c.wire);
        EXPECT_EQ(Texts(rkError), std::vector<std::string>{c.text});
        EXPECT_TRUE(Texts(rkStatus).empty()) << "no closing rate for a failed transfer";
        EXPECT_EQ(FolderNames(), std::vector<std::string>{"OBJ"});
        c.check();
    }
}

TEST_F(ReceiverTest, NewFileTakesTheUmaskAndAnOldOneKeepsItsMode) {
    const mode_t old = ::umask(027);
    auto script = [](PtyPeer& p) {
        std::string b = p.Take(1);
        if (b == kAck) b = p.Take(1);  // the ACK that ended the first run
        if (b == kNak) p.Send(kEot);
    };
    EXPECT_TRUE(Run(0, script));
    struct stat st {};
    ASSERT_EQ(::stat(target_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ::chmod(target_.c_str(), 0604);
    EXPECT_TRUE(Run(0, script));
    ASSERT_EQ(::stat(target_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    ::umask(old);
}
