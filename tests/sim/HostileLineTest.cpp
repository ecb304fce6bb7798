// The hostile-line faults and devices, as they show on the wire: replies that never become a
// frame, stray bytes, lost ACKs, a dropped line, a huge listing and a device that only chatters.
#include <gtest/gtest.h>

#include <functional>

#include "sim/VirtualCalculator.h"
#include "tests/sim/PcDriver.h"

namespace {

using namespace simtest;

sim::Options Empty(int bitRate = 0) {
    sim::Options o;
    o.seed = false;
    o.bitRate = bitRate;
    return o;
}

std::string Block(unsigned n, std::string data) {
    data.resize(1024, '\0');
    return std::string{STX, static_cast<char>(n), static_cast<char>(255 - n)} + data +
           static_cast<char>(Sum8(data));
}

const std::string kAck(1, ACK), kNak(1, NAK);

// 1500 bytes: two blocks.
const std::string kTwoBlocks = [] {
    std::string s(1500, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}();

sim::Entry TwoBlockObject() {
    return sim::Entry{"Obj", false, sim::kCodeType, kTwoBlocks, {}};
}

// Frames laid end to end from the first byte; false when a frame's sum is right or a frame is
// cut short before the end of the bytes.
bool OnlyFramesWithWrongSums(const std::string& bytes) {
    std::size_t at = 0;
    int frames = 0;
    while (at + 2 < bytes.size()) {
        const std::size_t n = (static_cast<unsigned char>(bytes[at]) << 8) |
                              static_cast<unsigned char>(bytes[at + 1]);
        if (at + 3 + n > bytes.size()) break;  // the last one, still coming
        const std::string data = bytes.substr(at + 2, n);
        if (static_cast<std::uint8_t>(bytes[at + 2 + n]) == Sum8(data)) return false;
        at += 3 + n;
        ++frames;
    }
    return frames > 1;
}

bool OnlyFf(const std::string& bytes) {
    return bytes.find_first_not_of('\xFF') == std::string::npos;
}

struct BabbleCase {
    const char* name;
    sim::Fault fault;
    std::function<bool(const std::string&)> shape;
};

// Instead of its reply the calculator keeps sending, whatever the PC answers, until the PC
// starts another command, which is then served.
TEST(HostileLine, RepliesThatNeverBecomeAFrameGoOnUntilTheNextCommand) {
    const BabbleCase cases[] = {
        {"endless-reply", sim::Fault::EndlessReply, OnlyFramesWithWrongSums},
        {"ff-bursts", sim::Fault::FfBursts, OnlyFf},
    };
    for (const BabbleCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim::VirtualCalculator calc(Empty(9600));
        calc.InjectFault(c.fault);
        PcDriver pc(calc.TerminalPath());
        pc.Letter('M');
        const std::string first = pc.Read(100000, 1500ms);
        EXPECT_TRUE(c.shape(first)) << first.size() << " bytes";
        pc.Write(kNak);
        const std::string more = pc.Read(100000, 1500ms);
        EXPECT_GT(more.size(), 200u) << "a NAK does not end it";

        // The PC gives up and starts anew: whatever was on its way, then the version.
        pc.Letter('V');
        const std::string tail = pc.Read(100000, 2000ms);
        const std::string version = Frame(sim::Options{}.version);
        ASSERT_GE(tail.size(), version.size());
        EXPECT_EQ(tail.substr(tail.size() - version.size()), version);
        EXPECT_TRUE(c.shape(first + more + tail.substr(0, tail.size() - version.size())));
    }
}

TEST(HostileLine, StrayByteComesOnceBeforeTheReplyFrame) {
    sim::VirtualCalculator calc(Empty());
    calc.InjectFault(sim::Fault::StrayByte);
    PcDriver pc(calc.TerminalPath());
    const std::string version = Frame(sim::Options{}.version);
    pc.Letter('V');
    EXPECT_EQ(pc.Read(version.size() + 1), "\xFF" + version);
    pc.Write(kNak);
    EXPECT_EQ(pc.Read(version.size()), version) << "sent again without it";
    pc.Write(kAck);
    EXPECT_EQ(pc.Read(1, 500ms), "");
}

TEST(HostileLine, LostPcAckSendsTheSameBlockAgainOnNak) {
    sim::VirtualCalculator calc(Empty());
    calc.Put("", TwoBlockObject());
    calc.InjectFault(sim::Fault::LosePcAck);
    PcDriver pc(calc.TerminalPath());
    pc.Command('G', "Obj");
    pc.Write(kNak);
    ASSERT_EQ(pc.Read(1028), Block(1, kTwoBlocks.substr(0, 1024)));
    pc.Write(kAck);
    EXPECT_EQ(pc.Read(1, 1000ms), "") << "the ACK never arrived";
    pc.Write(kNak);
    EXPECT_EQ(pc.Read(1028), Block(1, kTwoBlocks.substr(0, 1024)));
    pc.Write(kAck);
    EXPECT_EQ(pc.Read(1028), Block(2, kTwoBlocks.substr(1024)));
}

TEST(HostileLine, StrayControlByteBetweenBlocks) {
    const struct {
        sim::Fault fault;
        char byte;
    } cases[] = {{sim::Fault::StrayEot, EOT}, {sim::Fault::StrayCan, CAN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        sim::VirtualCalculator calc(Empty());
        calc.Put("", TwoBlockObject());
        calc.InjectFault(c.fault);
        PcDriver pc(calc.TerminalPath());
        pc.Command('G', "Obj");
        pc.Write(kNak);
        EXPECT_EQ(pc.Read(1028), Block(1, kTwoBlocks.substr(0, 1024))) << "none before the first";
        pc.Write(kAck);
        EXPECT_EQ(pc.Read(1029), c.byte + Block(2, kTwoBlocks.substr(1024)));
        pc.Write(kAck);
        EXPECT_EQ(pc.Read(1), std::string(1, EOT));
    }
}

// The terminal closes after the first block, whichever way the object goes.
TEST(HostileLine, LineDropClosesTheTerminalMidTransfer) {
    {
        sim::VirtualCalculator calc(Empty());
        calc.Put("", TwoBlockObject());
        calc.InjectFault(sim::Fault::LineDrop);
        PcDriver pc(calc.TerminalPath());
        pc.Command('G', "Obj");
        pc.Write(kNak);
        EXPECT_EQ(pc.Read(1028), Block(1, kTwoBlocks.substr(0, 1024)));
        EXPECT_FALSE(calc.LineDropped());
        pc.Write(kAck);
        EXPECT_TRUE(pc.Fails());
        EXPECT_TRUE(calc.LineDropped());
    }
    {
        sim::VirtualCalculator calc(Empty());
        calc.InjectFault(sim::Fault::LineDrop);
        PcDriver pc(calc.TerminalPath());
        pc.Command('P', "New");
        EXPECT_EQ(pc.Read(1), kNak);
        pc.Write(Block(1, "payload"));
        EXPECT_TRUE(pc.Fails());
        EXPECT_FALSE(calc.Content("", "New"));
    }
}

// 700 objects with 8-letter names: 11200 bytes of records in one frame, more than 10000.
TEST(HostileLine, LargeFolderListsInOneFrame) {
    sim::Options o = Empty();
    o.largeFolder = 700;
    sim::VirtualCalculator calc(o);
    ASSERT_EQ(calc.List("LARGE").size(), 700u);
    PcDriver pc(calc.TerminalPath());
    pc.Command('E', "HOME  LARGE ");
    pc.Letter('L');
    const std::string frame = pc.ReadFrameBytes();
    ASSERT_EQ(frame.size(), 2u + 11200u + 1u);
    EXPECT_EQ(frame.substr(0, 2), "\x2B\xC0");  // 11200, high byte first
    const std::string records = frame.substr(2, 11200);
    EXPECT_EQ(records.substr(0, 9), "\x08OBJ00001");
    EXPECT_EQ(records.substr(15 * 16, 9), "\x08OBJ00016");
    EXPECT_EQ(records.substr(699 * 16, 9), "\x08OBJ00700");
    EXPECT_EQ(static_cast<std::uint8_t>(frame.back()), Sum8(records));
}

// Not a calculator: a line of text now and then, never an answer to a command letter.
TEST(HostileLine, ChatteringDeviceNeverAnswers) {
    sim::Options o = Empty();
    o.chatter = true;
    sim::VirtualCalculator calc(o);
    PcDriver pc(calc.TerminalPath());
    pc.Letter('V');
    const std::string said = pc.Read(100000, 3500ms);
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = said.find("$STATUS,", at)) != std::string::npos; ++at) ++lines;
    EXPECT_GE(lines, 2u) << said;
    EXPECT_EQ(said.find(sim::Options{}.version), std::string::npos);
    EXPECT_EQ(said.find(ACK), std::string::npos);
    EXPECT_EQ(said.find(NAK), std::string::npos);
}

}  // namespace
