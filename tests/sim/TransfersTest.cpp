// Block transfers in both directions, with each start signal, over a real pseudo-terminal.
#include <gtest/gtest.h>

#include "sim/VirtualCalculator.h"
#include "tests/sim/PcDriver.h"

namespace {

using namespace simtest;

// Plays the PC against a calculator inside the test's own process and compares the bytes on the
// line block by block. Pattern makes contents, Block and Check build the expected or sent frames,
// and Calculator joins a simulator with seeding off to a PcDriver on its terminal. In a fetch the
// PC sends the start signal and acknowledges blocks; in a put the calculator does both, and the
// stored result is read through Content. Pattern gives bytes from 1 to 251, never zero, so its
// data cannot be mistaken for the zero fill of a last block.
std::string Pattern(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed) % 251 + 1);
    return s;
}

// The check field as the protocol lays it out for each start signal.
std::string Check(char start, const std::string& data) {
    // The two CRCs differ in byte order as well: a value of 0x2189 goes out as 89 21 for C and as
    // 21 89 for D.
    if (start == 'C') {
        const auto c = CrcArc(data);
        return {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    }
    if (start == 'D') {
        const auto c = CrcKermit(data);
        return {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
    }
    // One check byte makes a long block 3 + 1024 + 1 = 1028 bytes; with a CRC it is 1029, which
    // the reads below rely on.
    return {static_cast<char>(Sum8(data))};
}

// Pads the data with zeros before the check is computed, so the check covers the fill too. The
// number is kept modulo 256 beside its complement: block 256 carries 0 and 255. Data beyond the
// length are cut off.
std::string Block(char start, unsigned n, std::string data, std::size_t length = 1024) {
    data.resize(length, '\0');
    std::string b = {length == 128 ? SOH : STX, static_cast<char>(n & 0xFF),
                     static_cast<char>(255 - (n & 0xFF))};
    return b + data + Check(start, data);
}

struct Calculator {
    explicit Calculator(char startSignal = NAK)
        : calc(Options(startSignal)), pc(calc.TerminalPath()) {}
    // Static, because it runs in the constructor's initialiser list, before the members exist.
    static sim::Options Options(char start) {
        sim::Options o;
        o.seed = false;
        o.startSignal = start;
        return o;
    }
    // Must stay ahead of pc: members are built in this order, and pc needs the terminal's path. It
    // is also destroyed after pc.
    sim::VirtualCalculator calc;
    PcDriver pc;
};

class Get : public ::testing::TestWithParam<char> {};

TEST_P(Get, SendsNumberedBlocksWithTheCheckTheStartSignalAsks) {
    const char start = GetParam();
    // The calculator's own start signal stays NAK; in a fetch the PC's byte picks the check.
    Calculator c;
    const std::string content = Pattern(1500, 3);
    c.calc.Put("", sim::Entry{"Obj", false, sim::kCodeType, content, {}});
    c.pc.Command('G', "Obj");
    c.pc.Write(std::string(1, start));
    EXPECT_EQ(c.pc.Read(start == NAK ? 1028 : 1029), Block(start, 1, content.substr(0, 1024)));
    c.pc.Write(std::string(1, ACK));
    // The last 476 of the 1500 bytes still travel in a full block, with 548 zeros of fill.
    EXPECT_EQ(c.pc.Read(start == NAK ? 1028 : 1029), Block(start, 2, content.substr(1024)));
    c.pc.Write(std::string(1, ACK));
    EXPECT_EQ(c.pc.Read(1), std::string(1, EOT));
    c.pc.Write(std::string(1, ACK));
    EXPECT_EQ(c.pc.Read(1, 500ms), "");
}

INSTANTIATE_TEST_SUITE_P(EachStartSignal, Get, ::testing::Values(NAK, 'C', 'D'));

TEST(GetTransfer, BlockNumbersWrapAfter255) {
    Calculator c;
    // Exactly 257 full blocks, so the numbers pass through 255, 0 and 1.
    c.calc.Put("", sim::Entry{"Big", false, sim::kCodeType, Pattern(257 * 1024, 1), {}});
    c.pc.Command('G', "Big");
    c.pc.Write(std::string(1, NAK));
    std::string numbers;
    for (int n = 1; n <= 257; ++n) {
        const std::string block = c.pc.Read(1028);
        ASSERT_EQ(block.size(), 1028u);
        if (n == 255 || n == 256 || n == 257) numbers += block.substr(1, 2);
        c.pc.Write(std::string(1, ACK));
    }
    // The length is given because the text holds zero bytes. The pairs are number and complement
    // of blocks 255, 256 and 257.
    EXPECT_EQ(numbers, std::string("\xFF\x00\x00\xFF\x01\xFE", 6));
    EXPECT_EQ(c.pc.Read(1), std::string(1, EOT));
}

TEST(GetTransfer, EmptyObjectIsJustEotAndNamesItCannotSendAreCancelled) {
    Calculator c;
    c.calc.Put("", sim::Entry{"Empty", false, sim::kStringType, "", {}});
    c.calc.Put("", sim::Entry{"Dir", true, sim::kDirectoryType, "", {}});
    c.pc.Command('G', "Empty");
    c.pc.Write(std::string(1, NAK));
    EXPECT_EQ(c.pc.Read(1), std::string(1, EOT));
    c.pc.Write(std::string(1, ACK));
    for (const char* name : {"Missing", "Dir"}) {
        c.pc.Command('G', name);
        c.pc.Write(std::string(1, NAK));
        // Asks for one byte more than expected, so a third CAN would show.
        EXPECT_EQ(c.pc.Read(3, 700ms), std::string(2, CAN)) << name;
    }
}

TEST(GetTransfer, ResendsOnNakAndStopsOnCan) {
    Calculator c;
    const std::string content = Pattern(3000, 9);
    c.calc.Put("", sim::Entry{"Obj", false, sim::kCodeType, content, {}});
    c.pc.Command('G', "Obj");
    c.pc.Write(std::string(1, NAK));
    const std::string first = c.pc.Read(1028);
    c.pc.Write(std::string(1, NAK));
    EXPECT_EQ(c.pc.Read(1028), first);
    c.pc.Write(std::string(1, ACK));
    EXPECT_EQ(c.pc.Read(1028), Block(NAK, 2, content.substr(1024, 1024)));
    // Of 3000 bytes the last 952 are still unsent, so the silence that follows comes from the
    // cancel and not from the end of the object.
    c.pc.Write(std::string(4, CAN));
    EXPECT_EQ(c.pc.Read(1, 1000ms), "");
    EXPECT_FALSE(c.pc.Exchange('V').empty()) << "serving again after the cancel";
}

class Put : public ::testing::TestWithParam<char> {};

TEST_P(Put, StoresWhatArrivesUnderTheName) {
    const char start = GetParam();
    Calculator c(start);
    const std::string content = Pattern(1500, 5);
    c.pc.Command('P', "NewObj");
    EXPECT_EQ(c.pc.Read(1), std::string(1, start));
    c.pc.Write(Block(start, 1, content.substr(0, 1024)));
    EXPECT_EQ(c.pc.Read(1), std::string(1, ACK));
    c.pc.Write(Block(start, 2, content.substr(1024)));
    EXPECT_EQ(c.pc.Read(1), std::string(1, ACK));
    c.pc.Write(std::string(1, EOT));
    EXPECT_EQ(c.pc.Read(1), std::string(1, ACK));
    // An answered V shows that the calculator is back to taking commands, so the put is over
    // before Content looks.
    c.pc.Exchange('V');
    EXPECT_EQ(c.calc.Content("", "NewObj"), content);
}

INSTANTIATE_TEST_SUITE_P(EachStartSignal, Put, ::testing::Values(NAK, 'C', 'D'));

TEST(PutTransfer, ShortBlocksRepeatsAndBadBlocks) {
    Calculator c;
    const std::string content = Pattern(300, 7);
    c.calc.Put("", sim::Entry{"D", true, sim::kDirectoryType, "", {}});
    // Makes D the current directory, which is where the put must store its object.
    c.pc.Command('E', "HOME  D ");
    c.pc.Command('P', "Small");
    EXPECT_EQ(c.pc.Read(1), std::string(1, NAK));
    c.pc.Write(Block(NAK, 1, content.substr(0, 128), 128));
    EXPECT_EQ(c.pc.Read(1), std::string(1, ACK));
    c.pc.Write(Block(NAK, 1, content.substr(0, 128), 128));  // our ACK "was lost"
    EXPECT_EQ(c.pc.Read(1), std::string(1, ACK)) << "a repeat is acknowledged, not kept twice";
    std::string bad = Block(NAK, 2, content.substr(128, 128), 128);
    // Flips one bit of a data byte, past the three header bytes, while the check stays as computed
    // for the intact data.
    bad[10] ^= 0x40;
    c.pc.Write(bad);
    EXPECT_EQ(c.pc.Read(1), std::string(1, NAK));
    c.pc.Write(Block(NAK, 3, content.substr(256), 128));  // out of order
    EXPECT_EQ(c.pc.Read(1), std::string(1, NAK));
    c.pc.Write(Block(NAK, 2, content.substr(128, 128), 128));
    EXPECT_EQ(c.pc.Read(1), std::string(1, ACK));
    // The same block that was refused out of order is taken now that block 2 has arrived. It holds
    // the last 44 of the 300 bytes.
    c.pc.Write(Block(NAK, 3, content.substr(256), 128));
    EXPECT_EQ(c.pc.Read(1), std::string(1, ACK));
    c.pc.Write(std::string(1, EOT));
    EXPECT_EQ(c.pc.Read(1), std::string(1, ACK));
    c.pc.Exchange('V');
    EXPECT_EQ(c.calc.Content("D", "Small"), content);
    EXPECT_FALSE(c.calc.Content("", "Small"));
}

TEST(PutTransfer, TrailingZerosOfTheLastBlockAreTakenAsFill) {
    Calculator c;
    // Zeros inside the file and in a full earlier block stay; those ending the last block go.
    std::string content = std::string(1024, '\0') + "abc" + std::string(5, '\0') + "z";
    c.pc.Command('P', "Zeros");
    EXPECT_EQ(c.pc.Read(1), std::string(1, NAK));
    c.pc.Write(Block(NAK, 1, content.substr(0, 1024)));
    EXPECT_EQ(c.pc.Read(1), std::string(1, ACK));
    // Nine bytes of content are followed by three zeros of the file's own and 1012 of fill. On the
    // line these look alike, so all 1015 are dropped.
    c.pc.Write(Block(NAK, 2, content.substr(1024) + std::string(3, '\0')));
    EXPECT_EQ(c.pc.Read(1), std::string(1, ACK));
    c.pc.Write(std::string(1, EOT));
    EXPECT_EQ(c.pc.Read(1), std::string(1, ACK));
    c.pc.Exchange('V');
    EXPECT_EQ(c.calc.Content("", "Zeros"), content);
}

TEST(PutTransfer, CancelFromThePcStoresNothing) {
    Calculator c;
    c.pc.Command('P', "Gone");
    EXPECT_EQ(c.pc.Read(1), std::string(1, NAK));
    // This block is acknowledged, yet nothing may be kept unless EOT follows.
    c.pc.Write(Block(NAK, 1, "partial"));
    EXPECT_EQ(c.pc.Read(1), std::string(1, ACK));
    c.pc.Write(std::string(3, CAN));
    c.pc.Exchange('V');
    EXPECT_FALSE(c.calc.Content("", "Gone"));
}

TEST(RoundTrip, WhatIsPutComesBackWithTheListedSizePlusNine) {
    Calculator c;
    const std::string content = Pattern(2100, 11);
    c.pc.Command('P', "Trip");
    EXPECT_EQ(c.pc.Read(1), std::string(1, NAK));
    for (unsigned n = 1; n <= 3; ++n) {
        c.pc.Write(Block(NAK, n, content.substr((n - 1) * 1024, 1024)));
        ASSERT_EQ(c.pc.Read(1), std::string(1, ACK));
    }
    c.pc.Write(std::string(1, EOT));
    ASSERT_EQ(c.pc.Read(1), std::string(1, ACK));

    const std::string record = c.pc.Exchange('L');
    ASSERT_EQ(record.size(), 12u);
    // The size is three bytes, low byte first. Without the casts to unsigned char, a byte above
    // 0x7F could be sign-extended and spoil the higher bits.
    const unsigned nibbles = static_cast<unsigned char>(record[7]) |
                             (static_cast<unsigned char>(record[8]) << 8) |
                             (static_cast<unsigned char>(record[9]) << 16);
    // Rounds an odd nibble up to a whole byte. For 2100 bytes the listed size must be 4181 or
    // 4182: 2091 + 9 = 2100.
    const std::size_t expected = (nibbles + 1) / 2 + 9;  // what the PC keeps of a fetch

    c.pc.Command('G', "Trip");
    c.pc.Write(std::string(1, NAK));
    std::string fetched;
    // Reads one byte at a time to tell another block from the end; the EOT that ends the loop is
    // already consumed and only needs its ACK.
    for (std::string b; (b = c.pc.Read(1)) == std::string(1, STX);) {
        fetched += c.pc.Read(1027).substr(2, 1024);
        c.pc.Write(std::string(1, ACK));
    }
    c.pc.Write(std::string(1, ACK));
    // Three full blocks give 3072 bytes, so the fill is cut off by the size from the listing.
    EXPECT_EQ(fetched.substr(0, expected), content);
}

}  // namespace
