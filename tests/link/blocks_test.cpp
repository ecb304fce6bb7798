// Block checks, block layout and the progress text, against values worked out by hand.
#include "link/Blocks.h"

#include <gtest/gtest.h>

#include "link/Commands.h"
#include "link/Transfer.h"
#include "platform/Clock.h"

using namespace kalix;

namespace {

// Takes ints so that values above 0x7F can be listed without a narrowing error; the cast keeps the
// low eight bits.
ByteString Bytes(std::initializer_list<int> values) {
    ByteString s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

struct Reported {
    std::string text;
    int kind, position, total;
};

}  // namespace

TEST(BlockCheck, StandardCheckValuesInTheirLineOrder) {
    // CRC-16/ARC("123456789") = 0xBB3D, low byte first; CRC-16/KERMIT = 0x2189, high byte first.
    EXPECT_EQ(BlockCheckField(bcCrc, "123456789"), Bytes({0x3D, 0xBB}));
    EXPECT_EQ(BlockCheckField(bcNibbleCrc, "123456789"), Bytes({0x21, 0x89}));
    // 0x61 + 0x62 + 0x63 = 0x126, and the sum keeps only the low byte.
    EXPECT_EQ(BlockCheckField(bcSum, "abc"), Bytes({0x26}));
    EXPECT_EQ(BlockCheckField(bcSum, ""), Bytes({0x00}));
    // 0xFF + 0xFF = 0x1FE, so the carry is dropped.
    EXPECT_EQ(BlockCheckField(bcSum, Bytes({0xFF, 0xFF})), Bytes({0xFE}));
}

TEST(BlockCheck, Int32ToBytesIsLowByteFirst) {
    // 291 is 0x123, hence 0x23 and then 0x01.
    EXPECT_EQ(Int32ToBytes(291), Bytes({0x23, 0x01, 0x00, 0x00}));
    EXPECT_EQ(Int32ToBytes(0xA1B2C3D4u), Bytes({0xD4, 0xC3, 0xB2, 0xA1}));
}

// The number is the block count modulo 256 and the complement is 255 minus it, so block 257
// carries the same header as block 1.
TEST(BlockFrame, NumberAndComplementWrapAt256) {
    const ByteString data(1024, 'x');
    const struct {
        int n;
        int number, complement;
    } cases[] = {{1, 0x01, 0xFE}, {255, 0xFF, 0x00}, {256, 0x00, 0xFF}, {257, 0x01, 0xFE}};
    for (const auto& c : cases) {
        const ByteString frame = BlockFrame(c.n, data, bcSum);
        ASSERT_EQ(frame.size(), 3u + 1024 + 1) << c.n;
        EXPECT_EQ(frame.substr(0, 3), Bytes({0x02, c.number, c.complement})) << c.n;
        EXPECT_EQ(frame.substr(3, 1024), data);
        // 1024 is a multiple of 256, so the sum of equal bytes comes to 0 here.
        EXPECT_EQ(static_cast<unsigned char>(frame.back()), (1024 * 'x') & 0xFF);
    }
    // Both CRC kinds add two check bytes where the sum adds one.
    EXPECT_EQ(BlockFrame(1, data, bcCrc).size(), 3u + 1024 + 2);
    EXPECT_EQ(BlockFrame(1, data, bcNibbleCrc).size(), 3u + 1024 + 2);
}

TEST(ReportBlockProgress, TextPositionAndTotal) {
    std::vector<Reported> got;
    const TProgressEvent record = [&](const std::string& t, int k, int p, int total) {
        got.push_back({t, k, p, total});
    };
    // Block 3 of a 5000-byte file, 1.5 s after the start: 2048 bytes in two started seconds.
    ReportBlockProgress(3, 5000, record, "Send", platform::GetTickCount() - 1500);
    // Progress counts the blocks before the given one, so block 1 stands at 0 bytes.
    ReportBlockProgress(1, 5000, record, "Received", platform::GetTickCount());
    ReportBlockProgress(2, 1025, record, "Send", platform::GetTickCount());
    // A total of zero or less gives no report, which is why five calls leave three entries.
    ReportBlockProgress(1, 0, record, "Send", platform::GetTickCount());
    ReportBlockProgress(1, -5, record, "Send", platform::GetTickCount());
    ASSERT_EQ(got.size(), 3u);
    // 2048 * 100 / 5000 is 40.96, cut to 40 and not rounded.
    EXPECT_EQ(got[0].text, "Send Packet 3\r\n2048/5000 bytes\r\n(40%)\r\n1024 byte/s");
    EXPECT_EQ(got[0].kind, rkProgress);
    EXPECT_EQ(got[0].position, 2048);
    EXPECT_EQ(got[0].total, 5000);
    EXPECT_EQ(got[1].text, "Received Packet 1\r\n0/5000 bytes\r\n(0%)\r\n0 byte/s");
    EXPECT_EQ(got[1].position, 0);
    // 1024 of 1025 bytes is 99.9 percent, cut to 99. With hardly any time elapsed, the first
    // started second already counts as one, giving 1024 byte/s.
    EXPECT_EQ(got[2].text, "Send Packet 2\r\n1024/1025 bytes\r\n(99%)\r\n1024 byte/s");
}

TEST(ReportBlockProgress, LargeFilesDoNotOverflowThePercentage) {
    std::vector<Reported> got;
    // 29999 * 1024 = 30,718,976 bytes; times 100 that is 3,071,897,600, beyond a signed 32-bit
    // integer, so the product needs a wider type.
    ReportBlockProgress(
        30000, 40'000'000,
        [&](const std::string& t, int k, int p, int total) {
            got.push_back({t, k, p, total});
        },
        "Send", platform::GetTickCount());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].text.find("(76%)"), std::string::npos) << got[0].text;  // 29999*102400/4e7
}

TEST(FilePart, TextAfterTheLastSeparator) {
    EXPECT_EQ(FilePart("ABC"), "ABC");
    EXPECT_EQ(FilePart("C:\\dir\\file.txt"), "file.txt");
    // A colon separates too, so a drive prefix without a backslash is dropped.
    EXPECT_EQ(FilePart("C:file"), "file");
    EXPECT_EQ(FilePart("/tmp/x/obj"), "obj");
    // Nothing follows the last separator, so the result is empty.
    EXPECT_EQ(FilePart("dir\\"), "");
}

// Each limit belongs to the shorter wait: 1000 bytes wait 100, 1001 wait 1000. Above 1,000,000
// bytes, or with the length unknown, the wait is 0.
TEST(PutSettleWait, ByFileLength) {
    const struct {
        std::optional<std::int64_t> length;
        int wait;
    } cases[] = {{0, 100},      {1000, 100},      {1001, 1000},    {10000, 1000},
                 {10001, 5000}, {100000, 5000},   {100001, 10000}, {1000000, 10000},
                 {1000001, 0},  {std::nullopt, 0}};
    // The -1 only labels a failure for the unknown length.
    for (const auto& c : cases) EXPECT_EQ(PutSettleWait(c.length), c.wait) << c.length.value_or(-1);
}

// Only the exact names "." and ".." are refused for their dots; "..." and ".x" pass. The length 3
// given with "a\0b" keeps the zero byte and what follows it in the string.
TEST(CheckNameForFileName, RefusesNamesThatLeaveTheFolder) {
    for (const std::string& bad :
         std::vector<std::string>{"", ".", "..", "a/b", "/etc", "a\\b", std::string("a\0b", 3)}) {
        try {
            CheckNameForFileName(bad);
            // Records the failure and goes on, so one run shows every name wrongly accepted.
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const Exception& e) {
            // Finding the text at position 0 makes this a test of the message's prefix.
            EXPECT_EQ(std::string(e.what()).rfind("Error (", 0), 0u) << e.what();
        }
    }
    for (const std::string& good :
         std::vector<std::string>{"A", "...", ".x", "x.", "PROG 1", "a:b"})
        EXPECT_NO_THROW(CheckNameForFileName(good)) << good;
}
