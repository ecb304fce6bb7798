// Whole copies through TXModemServer to and from the virtual calculator: round trips by size,
// the CRC start signals, and the calculator's faults.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "link/CalcObject.h"
#include "link/Server.h"
#include "sim/VirtualCalculator.h"
#include "tests/common/TestFiles.h"

using kalix::TCalcObject;
using kalix::TXModemServer;

namespace {

namespace fs = std::filesystem;

std::string Pattern(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 37 + seed) % 255 + 1);
    return s;
}

sim::Options Unseeded(char startSignal = 0x15) {
    sim::Options o;
    o.seed = false;
    o.startSignal = startSignal;
    return o;
}

class SimTransfer {
  public:
    explicit SimTransfer(sim::Options options = Unseeded(),
                         kalix::LineSpeed speed = kalix::LineSpeed::Bps9600)
        : calc(options) {
        char name[] = "/tmp/tethra-simxfer-XXXXXX";
        if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
        dir = name;
        server.SetBaudRate(speed);
        server.OpenLine(calc.TerminalPath());
    }
    ~SimTransfer() { fs::remove_all(dir); }

    fs::path Write(const std::string& name, const std::string& content) {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    // The listed size of an object of the top directory, as the window would take it.
    int ListedSize(const std::string& name) {
        TCalcObject root(&server, "\\", 0, 0);
        for (const TCalcObject* child : root.GetChildren())
            if (child->Name == name) return child->Size;
        ADD_FAILURE() << name << " is not listed";
        return -1;
    }

    sim::VirtualCalculator calc;
    TXModemServer server;
    fs::path dir;
};

}  // namespace

class RoundTrip : public ::testing::TestWithParam<std::size_t> {};

// Put, list, get. The calculator lists an object of n >= 9 bytes with n - 9 bytes and the PC
// fetches listed size + 9, so those come back byte for byte; an object shorter than 9 bytes is
// listed as 0 and comes back as 9 bytes, its own followed by 0x00 fill; an empty one stays
// empty (the calculator sends EOT at once).
TEST_P(RoundTrip, PutListGet) {
    const std::size_t size = GetParam();
    SimTransfer t;
    const std::string content = Pattern(size, static_cast<unsigned>(size));
    ASSERT_TRUE(t.server.PutFile("RT", t.Write("out.bin", content).string()));
    EXPECT_TRUE(t.calc.Content("", "RT") == content);
    const int listed = t.ListedSize("RT");
    const fs::path back = t.dir / "back.bin";
    ASSERT_TRUE(t.server.GetFile("RT", back.string(), listed));
    std::string expected = content;
    if (size > 0 && size < 9) expected.resize(9, '\0');
    EXPECT_EQ(ReadFile(back).size(), expected.size());
    EXPECT_TRUE(ReadFile(back) == expected);
}

INSTANTIATE_TEST_SUITE_P(Size, RoundTrip, ::testing::Values(0, 1, 1023, 1024, 1025, 70000));

// At 2400 bit/s a 1024-byte block needs 4.3 s on the line, more than the 2 s read time-out
// of the transfers: their waits for a block and for its answer grow with it.
TEST(SlowLine, CopiesBothWaysAt2400BitsPerSecond) {
    sim::Options o = Unseeded();
    o.bitRate = 2400;
    SimTransfer t(o, kalix::LineSpeed::Bps2400);
    const std::string content = Pattern(1500, 7);
    ASSERT_TRUE(t.server.PutFile("SLOW", t.Write("slow.bin", content).string()));
    EXPECT_TRUE(t.calc.Content("", "SLOW") == content);
    const fs::path back = t.dir / "back.bin";
    ASSERT_TRUE(t.server.GetFile("SLOW", back.string(), 1500 - 9));
    EXPECT_TRUE(ReadFile(back) == content);
}

class PutWithCheck : public ::testing::TestWithParam<char> {};

TEST_P(PutWithCheck, TheCalculatorsStartSignalChoosesTheCheck) {
    SimTransfer t(Unseeded(GetParam()));
    const std::string content = Pattern(2100, 7);
    ASSERT_TRUE(t.server.PutFile("CHK", t.Write("c.bin", content).string()));
    EXPECT_TRUE(t.calc.Content("", "CHK") == content);
}

INSTANTIATE_TEST_SUITE_P(Signal, PutWithCheck, ::testing::Values('C', 'D', '\x15'),
                         [](const auto& info) {
                             return info.param == 'C'   ? std::string("Crc")
                                    : info.param == 'D' ? std::string("NibbleCrc")
                                                        : std::string("Sum");
                         });

struct FaultCase {
    const char* name;
    sim::Fault fault;
    bool get;  // fetch (else put)
    bool succeeds;
};
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}
class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, EndAsTheProtocolSays) {
    const FaultCase& c = GetParam();
    SimTransfer t;
    const std::string content = Pattern(2500, 11);
    const fs::path target = t.dir / "target.bin";
    std::ofstream(target) << "older content";
    if (c.get) {
        t.calc.Put("", sim::Entry{"OBJ", false, sim::kCodeType, content, {}});
        t.calc.InjectFault(c.fault);
        EXPECT_EQ(t.server.GetFile("OBJ", target.string(), 2500 - 9).succeeded, c.succeeds);
        EXPECT_TRUE(ReadFile(target) == (c.succeeds ? content : "older content"));
        EXPECT_EQ(std::distance(fs::directory_iterator(t.dir), fs::directory_iterator()), 1);
    } else {
        const fs::path source = t.Write("src.bin", content);
        t.calc.InjectFault(c.fault);
        EXPECT_EQ(t.server.PutFile("OBJ", source.string()).succeeded, c.succeeds);
        if (c.succeeds) {
            EXPECT_TRUE(t.calc.Content("", "OBJ") == content);
        }
    }
    // The line is usable afterwards.
    EXPECT_FALSE(t.server.GetFreeMemory().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Calculator, Faults,
    ::testing::Values(FaultCase{"GetCorruptBlock", sim::Fault::CorruptBlock, true, true},
                      FaultCase{"GetNoise", sim::Fault::Noise, true, true},
                      FaultCase{"GetCancel", sim::Fault::Cancel, true, false},
                      FaultCase{"PutBadBlock", sim::Fault::CorruptBlock, false, true},
                      FaultCase{"PutLostAck", sim::Fault::LoseAck, false, true},
                      FaultCase{"PutCancel", sim::Fault::Cancel, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// One byte of an exchange lost or garbled costs what it must and no more: a lost ACK one block
// sent again, a garbled answer to a frame or to the end of a file and a letter the calculator
// never heard nothing that it took twice; every copy ends complete.
TEST(LostOrGarbledByte, CostsAtMostOneBlockAndTheCopyCompletes) {
    const struct {
        const char* name;
        sim::Fault fault;
        bool get;
        int blocksSentAgain;
    } cases[] = {
        {"get, the PC's ACK of a block lost", sim::Fault::LosePcAck, true, 1},
        {"put, the calculator's ACK of a block lost", sim::Fault::LoseAck, false, 1},
        {"get, the ACK of the name garbled", sim::Fault::GarbleFrameAck, true, 0},
        {"put, the ACK of the name garbled", sim::Fault::GarbleFrameAck, false, 0},
        {"put, the ACK of the end garbled", sim::Fault::GarbleEotAck, false, 0},
        {"get, the letter unheard", sim::Fault::Silence, true, 0},
        {"put, the letter unheard", sim::Fault::Silence, false, 0},
    };
    const std::string content = Pattern(2500, 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimTransfer t;
        t.calc.Put("", sim::Entry{"OBJ", false, sim::kCodeType, content, {}});
        t.calc.InjectFault(c.fault);
        kalix::TTransferOutcome outcome;
        if (c.get) {
            const fs::path target = t.dir / "target.bin";
            outcome = t.server.GetFile("OBJ", target.string(), 2500 - 9);
            EXPECT_TRUE(outcome.succeeded) << outcome.failure;
            EXPECT_TRUE(ReadFile(target) == content);
        } else {
            t.calc.Put("", sim::Entry{"OBJ", false, sim::kCodeType, "older", {}});
            outcome = t.server.PutFile("OBJ", t.Write("src.bin", content).string());
            // A garbled ACK of the end leaves the link unsure; the calculator has it whole.
            EXPECT_EQ(outcome.succeeded, c.fault != sim::Fault::GarbleEotAck) << outcome.failure;
            EXPECT_EQ(outcome.endUnconfirmed, c.fault == sim::Fault::GarbleEotAck);
            EXPECT_TRUE(t.calc.Content("", "OBJ") == content);
        }
        EXPECT_EQ(outcome.counts.blocksSentAgain, c.blocksSentAgain);
        EXPECT_FALSE(t.server.GetFreeMemory().empty()) << "the line is usable afterwards";
    }
}

// Gets ask for the calculator's CRC; one that sends the sum only costs one short wait per line
// (two unanswered 'C's), and a new line asks again.
TEST(GetCheck, CrcWhereTheCalculatorHasItOneFallbackPerLineWhereNot) {
    const struct {
        bool sumOnly;
        const char* heard;  // the start signals of three gets, a new line before the third
        kalix::TBlockCheck carried;
    } cases[] = {
        {false, "CCC", kalix::bcCrc},
        {true,
         "CC\x15\x15"
         "CC\x15",
         kalix::bcSum},
    };
    const std::string content = Pattern(3000, 9);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sumOnly ? "sum only" : "with the CRC");
        sim::Options o = Unseeded();
        o.sumOnly = c.sumOnly;
        SimTransfer t(o);
        t.calc.Put("", sim::Entry{"OBJ", false, sim::kCodeType, content, {}});
        for (int get = 1; get <= 3; ++get) {
            if (get == 3) {
                t.server.OpenLine("disconnect");
                t.server.OpenLine(t.calc.TerminalPath());
            }
            const fs::path target = t.dir / ("get" + std::to_string(get));
            const kalix::TTransferOutcome outcome =
                t.server.GetFile("OBJ", target.string(), 3000 - 9);
            ASSERT_TRUE(outcome.succeeded) << outcome.failure;
            EXPECT_EQ(outcome.blockCheck, c.carried);
            EXPECT_EQ(outcome.counts.naks, 0) << "a fallback is no NAK of a spoiled block";
            EXPECT_TRUE(ReadFile(target) == content);
        }
        EXPECT_EQ(t.calc.GetStartSignalsReceived(), c.heard);
    }
}
