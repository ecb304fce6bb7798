// Injected faults: each goes wrong once, in the way the PC's recovery expects to meet it.
#include <gtest/gtest.h>

#include "sim/VirtualCalculator.h"
#include "tests/sim/PcDriver.h"

namespace {

using namespace simtest;

// Plays the PC's side of the line as raw bytes against a virtual calculator that has been told to
// go wrong, then checks both the bytes that come back and what the calculator recorded or stored.
// A fault is injected before the command it is to hit, and PcDriver opens the calculator's
// terminal, so the calculator must exist first. The unseeded options leave only the objects a test
// puts there. Several tests end with a version exchange before they look at the calculator: its
// good reply shows that the command before it is over.
sim::Options Empty() {
    sim::Options o;
    o.seed = false;
    return o;
}

// A 1028-byte block: STX, the number, its complement, 1024 data bytes, and their sum. Block 1
// starts 02 01 FE. Short data is filled with zeros, which add nothing to the sum; data over 1024
// bytes would be cut.
std::string Block(unsigned n, std::string data) {
    data.resize(1024, '\0');
    return std::string{STX, static_cast<char>(n), static_cast<char>(255 - n)} + data +
           static_cast<char>(Sum8(data));
}

const std::string kAck(1, ACK), kNak(1, NAK);

TEST(Faults, NakFrameRejectsAGoodFrameOnce) {
    sim::VirtualCalculator calc(Empty());
    calc.InjectFault(sim::Fault::NakFrame);
    PcDriver pc(calc.TerminalPath());
    // One letter serves both frames below: a rejected frame leaves the command open, so the PC
    // repeats the frame alone.
    pc.Letter('E');
    EXPECT_EQ(pc.SendFrame("HOME  "), NAK);
    EXPECT_EQ(pc.SendFrame("HOME  "), ACK);
    pc.Exchange('V');
    EXPECT_EQ(calc.CommandTextsReceived(), std::vector<std::string>{"HOME  "});
}

TEST(Faults, BadChecksumIsMendedWhenThePcAsksAgain) {
    sim::Options o = Empty();
    o.version = "Kx";
    sim::VirtualCalculator calc(o);
    calc.InjectFault(sim::Fault::BadChecksum);
    PcDriver pc(calc.TerminalPath());
    pc.Letter('V');
    const std::string bad = pc.ReadFrameBytes();
    // Two length bytes, two of data and the sum: the good frame is 00 02 4B 78 C3.
    ASSERT_EQ(bad.size(), 5u);
    // Length and data must be right, so the inequality below can only come from the sum.
    EXPECT_EQ(bad.substr(0, 4), Frame("Kx").substr(0, 4));
    EXPECT_NE(bad, Frame("Kx"));
    // The PC answers nothing to a bad frame; after its time-out and drain it sends a NAK.
    EXPECT_EQ(pc.Read(1, 600ms), "");
    pc.Write(kNak);
    EXPECT_EQ(pc.ReadFrameBytes(), Frame("Kx"));
}

// A fault may pass over its first occasions: the version reply goes right, the next reply is
// the one with the wrong sum.
TEST(Faults, SparedOccasionsGoRightBeforeTheFault) {
    sim::Options o = Empty();
    o.version = "Kx";
    sim::VirtualCalculator calc(o);
    // One faulty occasion after one spared: the first version reply passes, the second is spoilt.
    calc.InjectFault(sim::Fault::BadChecksum, 1, 1);
    PcDriver pc(calc.TerminalPath());
    EXPECT_EQ(pc.Exchange('V'), "Kx");
    pc.Letter('V');
    const std::string bad = pc.ReadFrameBytes();
    ASSERT_EQ(bad.size(), 5u);
    EXPECT_NE(bad, Frame("Kx"));
    pc.Write(kNak);
    EXPECT_EQ(pc.ReadFrameBytes(), Frame("Kx"));
}

TEST(Faults, SilenceIgnoresOneCommandWithItsFrame) {
    sim::VirtualCalculator calc(Empty());
    calc.InjectFault(sim::Fault::Silence);
    PcDriver pc(calc.TerminalPath());
    pc.Letter('E');
    // SendFrame gives 0 when no answer byte came within Read's default three seconds.
    EXPECT_EQ(pc.SendFrame("HOME  "), 0);
    Clock::SleepFor(400ms);  // the PC drains, then sends the frame again
    EXPECT_EQ(pc.SendFrame("HOME  "), 0) << "a frame sent again is no command";
    EXPECT_FALSE(pc.Exchange('V').empty());
    EXPECT_TRUE(calc.CommandTextsReceived().empty());
}

// A change text taken but not carried out: acknowledged and recorded, the tree left as it was;
// a directory change is no change, and the next change is carried out. The server goes on
// serving, and records the command letters and every byte the PC sent.
TEST(Faults, IgnoreChangeTakesTheNextChangeWithoutCarryingItOut) {
    sim::VirtualCalculator calc(Empty());
    calc.Put("", sim::Entry{"A", false, sim::kStringType, "first object", {}});
    calc.Put("", sim::Entry{"B", false, sim::kStringType, "second object", {}});
    calc.InjectFault(sim::Fault::IgnoreChange);
    PcDriver pc(calc.TerminalPath());
    std::uint64_t sent = 0;
    for (const std::string text :
         {"HOME  ", "'A' IFERR PURGE THEN PGDIR END", "'B' IFERR PURGE THEN PGDIR END"}) {
        pc.Letter('E');
        EXPECT_EQ(pc.SendFrame(text), ACK) << text;
        // The command letter and the whole frame: 1 + 9 for the first text, 1 + 33 for each of the
        // other two, 78 in all.
        sent += 1 + Frame(text).size();
    }
    EXPECT_EQ(pc.Exchange('V'), "Kalix XModem server 2.1");
    sent += 2;  // the letter and the ACK of the reply
    EXPECT_TRUE(calc.Content("", "A").has_value());
    EXPECT_FALSE(calc.Content("", "B").has_value());
    EXPECT_EQ(calc.CommandTextsReceived().size(), 3u);
    EXPECT_EQ(calc.CommandLettersReceived(), "EEEV");
    // The ACK may still be on its way.
    for (int i = 0; i < 100 && calc.BytesReceived() < sent; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(calc.BytesReceived(), sent);
}

TEST(Faults, NoiseBeforeAReplyIsATornFrameThenTheReplyOnNak) {
    sim::VirtualCalculator calc(Empty());
    calc.InjectFault(sim::Fault::Noise);
    PcDriver pc(calc.TerminalPath());
    pc.Letter('V');
    const std::string noise = pc.Read(100, 600ms);
    // Guards the index and the subtraction below. With 3 bytes in hand the length must announce at
    // least 2, so data and sum can't both be there.
    ASSERT_GE(noise.size(), 3u);
    EXPECT_EQ(noise[0], '\0');
    EXPECT_GT(static_cast<std::size_t>(noise[1]), noise.size() - 2)
        << "announces more than it holds";
    pc.Write(kNak);
    EXPECT_EQ(pc.ReadReply(), sim::Options{}.version);
}

TEST(Faults, CorruptBlockSentIsGoodAgainAfterNak) {
    sim::VirtualCalculator calc(Empty());
    calc.Put("", sim::Entry{"Obj", false, sim::kCodeType, "some object bytes", {}});
    calc.InjectFault(sim::Fault::CorruptBlock);
    PcDriver pc(calc.TerminalPath());
    pc.Command('G', "Obj");
    // The receiver starts a transfer with a NAK; here that is the PC, so this one rejects nothing.
    pc.Write(kNak);
    const std::string corrupt = pc.Read(1028);
    ASSERT_EQ(corrupt.size(), 1028u);
    EXPECT_NE(corrupt, Block(1, "some object bytes"));
    // The sum covers the data after the three header bytes. Without the cast, a sum of 0x80 or
    // more could be a negative char and differ even when right.
    EXPECT_NE(static_cast<std::uint8_t>(corrupt.back()), Sum8(corrupt.substr(3, 1024)));
    pc.Write(kNak);
    EXPECT_EQ(pc.Read(1028), Block(1, "some object bytes"));
}

TEST(Faults, CorruptBlockReceivedIsRejectedOnce) {
    sim::VirtualCalculator calc(Empty());
    calc.InjectFault(sim::Fault::CorruptBlock);
    PcDriver pc(calc.TerminalPath());
    pc.Command('P', "Obj");
    // Now the calculator receives, so this NAK invites the first block; the next one rejects it.
    EXPECT_EQ(pc.Read(1), kNak);
    pc.Write(Block(1, "payload bytes"));
    EXPECT_EQ(pc.Read(1), kNak);
    pc.Write(Block(1, "payload bytes"));
    EXPECT_EQ(pc.Read(1), kAck);
    pc.Write(std::string(1, EOT));
    EXPECT_EQ(pc.Read(1), kAck);
    pc.Exchange('V');
    // The 1011 zeros that filled the block are not part of the stored object.
    EXPECT_EQ(calc.Content("", "Obj"), "payload bytes");
}

TEST(Faults, LostAckMakesThePcRepeatAndTheRepeatIsKeptOnce) {
    sim::VirtualCalculator calc(Empty());
    calc.InjectFault(sim::Fault::LoseAck);
    PcDriver pc(calc.TerminalPath());
    pc.Command('P', "Obj");
    EXPECT_EQ(pc.Read(1), kNak);
    pc.Write(Block(1, std::string(1024, 'a')));
    EXPECT_EQ(pc.Read(1, 1000ms), "");
    // The same number, 1, marks this as a repeat: it is acknowledged, but its data must not be
    // added again.
    pc.Write(Block(1, std::string(1024, 'a')));
    EXPECT_EQ(pc.Read(1), kAck);
    pc.Write(Block(2, "b"));
    EXPECT_EQ(pc.Read(1), kAck);
    pc.Write(std::string(1, EOT));
    EXPECT_EQ(pc.Read(1), kAck);
    pc.Exchange('V');
    // A repeat kept twice would give 2048 letters before the "b".
    EXPECT_EQ(calc.Content("", "Obj"), std::string(1024, 'a') + "b");
}

TEST(Faults, CancelReplacesTheNextBlockOrBlockAck) {
    sim::VirtualCalculator calc(Empty());
    calc.Put("", sim::Entry{"Obj", false, sim::kCodeType, "some object bytes", {}});
    PcDriver pc(calc.TerminalPath());

    calc.InjectFault(sim::Fault::Cancel);
    pc.Command('G', "Obj");
    pc.Write(kNak);
    // Asks for one byte more than a block, so that anything sent besides the two CANs would show.
    EXPECT_EQ(pc.Read(1029, 1000ms), std::string(2, CAN));

    calc.InjectFault(sim::Fault::Cancel);
    pc.Command('P', "New");
    EXPECT_EQ(pc.Read(1), kNak);
    pc.Write(Block(1, "payload"));
    EXPECT_EQ(pc.Read(3, 700ms), std::string(2, CAN));
    pc.Exchange('V');
    EXPECT_FALSE(calc.Content("", "New"));
}

TEST(Faults, NoiseBeforeABlockThenACleanBlockOnNak) {
    sim::VirtualCalculator calc(Empty());
    calc.Put("", sim::Entry{"Obj", false, sim::kCodeType, "some object bytes", {}});
    calc.InjectFault(sim::Fault::Noise);
    PcDriver pc(calc.TerminalPath());
    pc.Command('G', "Obj");
    pc.Write(kNak);
    // Asks for more than noise and block together, so the read runs until its time is up and the
    // block must end what came.
    const std::string first = pc.Read(2000, 700ms);
    ASSERT_GT(first.size(), 1028u);
    EXPECT_EQ(first.substr(first.size() - 1028), Block(1, "some object bytes"));
    EXPECT_EQ(first[0], '\0') << "garbage first";
    pc.Write(kNak);
    // Had noise come again, these 1028 bytes would not start with the block.
    EXPECT_EQ(pc.Read(1028), Block(1, "some object bytes"));
}

TEST(Faults, CountCoversThatManyOccasions) {
    sim::VirtualCalculator calc(Empty());
    calc.InjectFault(sim::Fault::NakFrame, 2);
    PcDriver pc(calc.TerminalPath());
    pc.Letter('E');
    EXPECT_EQ(pc.SendFrame("HOME  "), NAK);
    EXPECT_EQ(pc.SendFrame("HOME  "), NAK);
    EXPECT_EQ(pc.SendFrame("HOME  "), ACK);
}

}  // namespace
