// GetFile, PutFile, DeleteObject and RenameObject against a scripted calculator on a real
// pseudo-terminal: what goes on the wire, the pauses, and how failures end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "link/Commands.h"
#include "link/Server.h"
#include "link/Transfer.h"
#include "platform/Clock.h"
#include "tests/common/PtyPeer.h"
#include "tests/common/TestFiles.h"

using namespace kalix;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = platform::Clock;

const std::string kAck = "\x06", kNak = "\x15", kEot = "\x04";
const std::string kNotConnected =
    "Error (No device connected. Check you are in Xmodem server (RShift RightArrow))";

struct Report {
    std::string text;
    int kind, position, total;
};

// What the transfers of these tests show: records the captions and reports, and can cancel.
struct RecordingView {
    std::vector<std::string> captions;
    std::vector<Report> reports;
    // Runs inside the report call, after the report is stored; a test uses it to cancel in
    // mid-transfer.
    std::function<void(RecordingView&, const Report&)> onReport;
    std::stop_source cancel;

    void RequestCancel() { cancel.request_stop(); }
    // The callback and token tie the transfer to this view, so the view must outlive it. A
    // requested stop cannot be taken back, so a cancelled view cannot serve another transfer.
    TTransferWatch Watch() {
        return {cancel.get_token(), [this](const std::string& t, int k, int p, int total) {
                    reports.push_back({t, k, p, total});
                    if (onReport) onReport(*this, reports.back());
                }};
    }
    TXModemServer::TCaptionEvent Started() {
        return [this](const std::string& caption) { captions.push_back(caption); };
    }
};

std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    // Gives 7, 38, 69 and so on. Since 31 is odd, each run of 256 bytes holds each byte value
    // once, so longer data also contain the bytes that act as control codes on the line.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + 7) % 256);
    return s;
}

// Builds the 1028 bytes of a checksum block: STX, the number and its complement (02 01 FE for
// block 1), 1024 data bytes and the low byte of their sum. Shorter data are padded with zeros,
// which add nothing to the sum.
std::string SumBlock(int n, std::string data) {
    data.resize(1024, '\0');
    unsigned sum = 0;
    for (unsigned char c : data) sum += c;
    return std::string{'\x02', static_cast<char>(n), static_cast<char>(255 - n)} + data +
           static_cast<char>(sum & 0xFF);
}

long MsSince(Clock::time_point t) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

class FileOpsTest : public ::testing::Test {
  protected:
    FileOpsTest() {
        dir_ = fs::temp_directory_path() /
               ("tethra-ops-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left. create_directories is
        // needed because the name of a parameterized test holds a slash, which adds a directory
        // level.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        server_.OnStatus = [this](TXModemServer&, const std::string& text) {
            statuses_.push_back(text);
        };
        server_.PortHandle = OpenPort(peer_.Path(), 9600);
        server_.LineName = peer_.Path();  // connected, without a version exchange
    }
    ~FileOpsTest() override {
        // A test that stops early skips Finish; destroying a joinable std::thread would end the
        // program, and the script must be done with peer_ before it goes.
        if (calculator_.joinable()) calculator_.join();
        fs::remove_all(dir_);
    }
    // Starts the calculator's side. Scripts capture the test's locals by reference, so call Finish
    // before reading them or leaving the test, and before a second Play, which would assign over a
    // joinable thread.
    void Play(std::function<void(PtyPeer&)> script) {
        calculator_ = std::thread([this, script] { script(peer_); });
    }
    void Finish() { calculator_.join(); }

    // The calculator's side of a frame: takes it whole and acknowledges it.
    static std::string TakeFrame(PtyPeer& p) {
        // A frame is a two-byte length, high byte first, the text and one closing byte: for OBJ,
        // 00 03 and then n + 1 = 4 bytes. The closing byte is taken but not checked, and a header
        // that does not arrive gives an empty text with no ACK.
        const std::string header = p.Take(2);
        if (header.size() < 2) return {};
        const std::size_t n =
            static_cast<unsigned char>(header[0]) * 256u + static_cast<unsigned char>(header[1]);
        const std::string rest = p.Take(n + 1);
        p.Send(kAck);
        return rest.substr(0, n);
    }

    // The server's transfers, seen by the view.
    TTransferOutcome GetFile(const std::string& name, const std::string& path, int size) {
        return server_.GetFile(name, path, size, view_.Watch(), view_.Started());
    }
    TTransferOutcome PutFile(const std::string& name, const std::string& path) {
        return server_.PutFile(name, path, view_.Watch(), view_.Started());
    }

    PtyPeer peer_;
    RecordingView view_;
    TXModemServer server_;
    fs::path dir_;
    std::vector<std::string> statuses_;
    std::thread calculator_;
};

}  // namespace

TEST_F(FileOpsTest, GetFileAsksForTheListedSizePlusNine) {
    const fs::path target = dir_ / "OBJ";
    // The listed 100 plus 9 is 109, and this block holds exactly that. SumBlock pads it to 1024,
    // so the file matches only if the server cuts the padding off.
    const std::string block = Pattern(109);
    std::string letter, name;
    Play([&](PtyPeer& p) {
        letter = p.Take(1, 5s);
        name = TakeFrame(p);
        if (p.Take(1) != kNak) return;
        p.Send(SumBlock(1, block));
        if (p.Take(1) != kAck) return;
        p.Send(kEot);
        p.Take(1);
    });
    const auto start = Clock::now();
    EXPECT_TRUE(GetFile("OBJ", target.string(), 100));
    const long took = MsSince(start);
    Finish();
    EXPECT_EQ(letter, "G");
    EXPECT_EQ(name, "OBJ");
    EXPECT_TRUE(ReadFile(target) == block);
    EXPECT_EQ(statuses_, (std::vector<std::string>{"Requesting file OBJ", "Copying OBJ"}));
    EXPECT_EQ(view_.captions, std::vector<std::string>{"Copying OBJ"});
    ASSERT_GE(view_.reports.size(), 3u);
    EXPECT_EQ(view_.reports[0].kind, rkProgress);
    EXPECT_EQ(view_.reports[0].total, 109);
    EXPECT_EQ(view_.reports.back().kind, rkDone);
    // E opens a command text, so this shows that a get sends no clean-up text, unlike a put.
    EXPECT_EQ(peer_.AllReceived().find('E'), std::string::npos);
    EXPECT_GE(took, 500);  // the settling pause after the transfer
}

// A listing record of a program named OBJ of `bytes` bytes, laid out by hand.
std::string ObjRecord(unsigned bytes) {
    // The size goes out in nibbles, low byte first: 2000 bytes are 4000 nibbles, or 0x0FA0, sent
    // as A0 0F 00.
    const unsigned nibbles = 2 * bytes;
    return std::string{3,
                       'O',
                       'B',
                       'J',
                       '\x9D',
                       '\x2D',
                       static_cast<char>(nibbles & 0xFF),
                       static_cast<char>(nibbles >> 8 & 0xFF),
                       static_cast<char>(nibbles >> 16),
                       '\0',
                       '\0'};
}

// An object edited on the calculator after its listing: the calculator sends more than the
// size asked for. The transfer stops there, the folder is listed again, and the object comes
// whole at its new size; when the listing still gives the old size, the get fails saying so.
TEST_F(FileOpsTest, GetFileOfAnObjectThatGrewSinceItsListingFetchesItWholeOrFails) {
    // 2000 bytes and the 9 extra ones, so a get with the new size asks for precisely this length;
    // it goes out as blocks of 1024 and 985 bytes, the second padded.
    const std::string grown = Pattern(2009);
    // The calculator's side of one "G": the name, then `grown` in blocks after the NAK; what
    // the PC answered to the first block.
    const auto serveGet = [&](PtyPeer& p) {
        // The letter after what the PC drains; nothing for 5 s ends the script.
        for (std::string b; (b = p.Take(1, 5s)) != "G";)
            if (b.empty()) return std::string();
        TakeFrame(p);
        if (p.Take(1) != kNak) return std::string();
        std::string first;
        for (std::size_t at = 0, n = 1; at < grown.size(); at += 1024, ++n) {
            p.Send(SumBlock(static_cast<int>(n), grown.substr(at, 1024)));
            const std::string answer = p.Take(1);
            if (first.empty()) first = answer;
            if (answer != kAck) return first;
        }
        p.Send(kEot);
        p.Take(1);
        return first;
    };
    struct Case {
        const char* name;
        unsigned listedAgain;
        bool whole;
    } cases[] = {{"listed again larger", 2000, true}, {"listed again as before", 100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = dir_ / "OBJ";
        std::ofstream(target) << "older content";
        std::string firstAnswer;
        Play([&](PtyPeer& p) {
            firstAnswer = serveGet(p);
            for (std::string b; (b = p.Take(1, 5s)) != "L";)
                if (b.empty()) return;
            // The listing is asked for after the cancelled get; the loop above skips whatever is
            // left on the line before the L. A second G is served only when the new size differs
            // from the old.
            p.Send(Frame(ObjRecord(c.listedAgain)));
            p.Take(1);
            if (c.whole) serveGet(p);
        });
        const TTransferOutcome outcome = GetFile("OBJ", target.string(), 100);
        Finish();
        // The block's first 109 bytes equal those of the test above, where the block was
        // acknowledged. Here nonzero data follow byte 109 in place of padding, and that is what
        // makes the server answer CAN.
        EXPECT_EQ(firstAnswer, "\x18");
        EXPECT_EQ(outcome.succeeded, c.whole);
        EXPECT_EQ(outcome.listedAgain, c.whole ? std::optional<std::int32_t>(2000) : std::nullopt);
        // The old content survives a failed get, so the target may be replaced only once the
        // object is whole.
        EXPECT_TRUE(ReadFile(target) == (c.whole ? grown : std::string("older content")));
        if (!c.whole) {
            EXPECT_EQ(outcome.failure,
                      "Error (The calculator sent more of OBJ than the 100 bytes it lists)");
        }
    }
}

TEST_F(FileOpsTest, GetFileCancelledRemovesThePartialFileAndKeepsTheOldOne) {
    const fs::path target = dir_ / "OBJ";
    std::ofstream(target) << "older content";
    Play([&](PtyPeer& p) {
        p.Take(1, 5s);
        TakeFrame(p);
        if (p.Take(1) != kNak) return;
        p.Send(SumBlock(1, Pattern(1024)));
    });
    view_.onReport = [](RecordingView& v, const Report& r) {
        if (r.kind == rkProgress) v.RequestCancel();
    };
    EXPECT_FALSE(GetFile("OBJ", target.string(), 5000));
    Finish();
    const std::string all = peer_.AllReceived();
    // The received block is still acknowledged before the four CANs end the transfer.
    EXPECT_EQ(all.substr(all.size() - 5), kAck + std::string(4, '\x18'));
    EXPECT_EQ(ReadFile(target), "older content");
    // One entry means only the old OBJ is left; a partial file beside it would make two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// The two lengths tested sit on either side of a step in the wait: with 1150 ms fixed, 1000 bytes
// leave 50 to 650 ms for the wait by size and 1001 bytes leave 950 to 1650.
struct SettleCase {
    std::size_t length;
    long least, most;  // from the clean-up frame's ACK to PutFile's return, in ms
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SettleCase.
void PrintTo(const SettleCase& c, std::ostream* os) {
    *os << c.length << " bytes";
}
class PutFileSettle : public FileOpsTest, public ::testing::WithParamInterface<SettleCase> {};

// The whole exchange of a put with the CRC check, then the clean-up text and the wait by size.
TEST_P(PutFileSettle, SendsBlocksThenTheCleanUpTextThenWaitsBySize) {
    const SettleCase& c = GetParam();
    const fs::path source = dir_ / "source.txt";
    const std::string content = Pattern(c.length);
    std::ofstream(source, std::ios::binary) << content;
    std::string letters, name, cleanup, blocks;
    Clock::time_point acked;
    Play([&](PtyPeer& p) {
        letters += p.Take(1, 5s);
        name = TakeFrame(p);
        // C asks for CRC blocks, which makes each one 3 + 1024 + 2 = 1029 bytes.
        p.Send("C");
        for (std::size_t n = 0; n * 1024 < c.length; ++n) {
            blocks += p.Take(1029);
            p.Send(kAck);
        }
        if (p.Take(1) != kEot) return;
        p.Send(kAck);
        letters += p.Take(1, 8s);
        // TakeFrame is not used because it sends the ACK itself, before the time could be stamped.
        const std::string header = p.Take(2);
        const std::size_t n =
            static_cast<unsigned char>(header[0]) * 256u + static_cast<unsigned char>(header[1]);
        cleanup = p.Take(n + 1).substr(0, n);
        // Stamped before the ACK goes: the server may read it before this thread runs again.
        acked = Clock::now();
        p.Send(kAck);
    });
    EXPECT_TRUE(PutFile("NAME", source.string()));
    const long settled = MsSince(acked);
    Finish();
    EXPECT_EQ(letters, "PE");
    EXPECT_EQ(name, "NAME");
    EXPECT_EQ(cleanup, PutCleanupText("NAME"));
    ASSERT_EQ(blocks.size(), 1029u * ((c.length + 1023) / 1024));
    // Skips the 3 header bytes; with lengths up to 1024 the whole content lies in one block.
    EXPECT_TRUE(blocks.substr(3, c.length) == content.substr(0, 1024));
    EXPECT_EQ(statuses_.front(), "Sending PUT command");
    EXPECT_EQ(view_.captions, std::vector<std::string>{"Copying NAME"});
    EXPECT_GE(settled, c.least);
    EXPECT_LE(settled, c.most);
}

// 150 ms for the ACK's read, the wait by size, then the final 1000 ms.
INSTANTIATE_TEST_SUITE_P(Length, PutFileSettle,
                         ::testing::Values(SettleCase{1000, 1200, 1800},
                                           SettleCase{1001, 2100, 2800}));

TEST_F(FileOpsTest, PutFileOfAnUnreadableFileStillSendsTheCleanUpText) {
    const std::string missing = (dir_ / "missing").string();
    std::string letters, name, cans;
    Clock::time_point acked;
    Play([&](PtyPeer& p) {
        letters += p.Take(1, 5s);
        name = TakeFrame(p);
        // The command and name have already gone out, so the calculator is waiting for blocks and
        // must be released by the three CANs; the clean-up text follows all the same.
        p.Send(kNak);
        cans = p.Take(3);
        letters += p.Take(1, 8s);
        TakeFrame(p);
        acked = Clock::now();
    });
    EXPECT_FALSE(PutFile("GONE", missing));
    const long settled = MsSince(acked);
    Finish();
    EXPECT_EQ(letters, "PE");
    EXPECT_EQ(name, "GONE");
    EXPECT_EQ(cans, std::string(3, '\x18'));
    std::vector<std::string> errors;
    for (const Report& r : view_.reports)
        if (r.kind == rkError) errors.push_back(r.text);
    EXPECT_EQ(errors,
              std::vector<std::string>{"Error (Unable to open file " + missing + " " +
                                       std::to_string(ENOENT) + ": No such file or directory)"});
    EXPECT_LT(settled, 1700);  // no wait by size: there is no length
}

TEST_F(FileOpsTest, DeleteAndRenameSendTheirCommandTexts) {
    std::vector<std::string> frames;
    std::string letters;
    Play([&](PtyPeer& p) {
        for (int i = 0; i < 2; ++i) {
            letters += p.Take(1, 5s);
            frames.push_back(TakeFrame(p));
        }
    });
    const auto start = Clock::now();
    server_.DeleteObject("A");
    const long deleted = MsSince(start);
    // The text recalls A before it purges it, then stores the value under B. The script sends its
    // ACKs at once, so the times checked below are the server's own pauses.
    server_.RenameObject("A", "B");
    const long renamed = MsSince(start) - deleted;
    Finish();
    EXPECT_EQ(letters, "EE");
    EXPECT_EQ(frames, (std::vector<std::string>{"'A' IFERR PURGE THEN PGDIR END",
                                                "'A' DUP RCL SWAP PURGE'B' STO"}));
    EXPECT_GE(deleted, 600);
    EXPECT_GE(renamed, 1000);
}

TEST_F(FileOpsTest, NamesThatWouldChangeACommandTextAreRefusedBeforeSending) {
    const std::string path = (dir_ / "x").string();
    // The source exists, so a put cannot fail for want of a file instead of for its name.
    std::ofstream(path) << "x";
    // The third name needs its length given, or the string would stop at the zero byte.
    const std::vector<std::string> bad = {"A'B", "A\nB", std::string("A\0", 2), "A\x7F", "'"};
    for (const std::string& name : bad) {
        const std::vector<std::function<void()>> operations = {
            [&] { GetFile(name, path, 10); },          [&] { PutFile(name, path); },
            [&] { server_.DeleteObject(name); },       [&] { server_.RenameObject(name, "OK"); },
            [&] { server_.RenameObject("OK", name); },
        };
        for (std::size_t i = 0; i < operations.size(); ++i) {
            try {
                operations[i]();
                ADD_FAILURE() << "operation " << i << " took the name";
            } catch (const Exception& e) {
                EXPECT_EQ(std::string(e.what()).rfind("Error (The name", 0), 0u) << e.what();
            }
        }
    }
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(peer_.AllReceived(), "");
    EXPECT_TRUE(view_.captions.empty());
}

TEST_F(FileOpsTest, NothingIsSentWithoutAConnection) {
    // An empty LineName alone means not connected; the port handle stays open, so a stray send
    // would still reach the peer.
    server_.LineName.clear();
    // This file does not exist, so the put also shows that the connection is checked before the
    // source.
    const std::string path = (dir_ / "x").string();
    const std::vector<std::function<void()>> operations = {
        [&] { GetFile("A", path, 10); },
        [&] { PutFile("A", path); },
        [&] { server_.DeleteObject("A"); },
        [&] { server_.RenameObject("A", "B"); },
    };
    for (const auto& operation : operations) {
        try {
            operation();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.what(), kNotConnected);
        }
    }
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(peer_.AllReceived(), "");
    EXPECT_FALSE(fs::exists(path));
}
