/*
 * Checks the checksum helpers against known values, empty input included, and ReplaceAll on
 * overlapping, empty and absent matches.
 */
#include "support/Utils.h"

#include <gtest/gtest.h>

#include <string>

#include "support/StringPack.h"

TEST(Checks, StandardCheckValues) {
    EXPECT_EQ(CrcArc16(0, "123456789") & 0xFFFF, 0xBB3Du);
    EXPECT_EQ(NibbleCRC("123456789"), 0x2189u);
    EXPECT_EQ(NibbleCRC(""), 0u);
    EXPECT_EQ(CrcArc16(0, ""), 0u);
    // The sum keeps its low eight bits: 97 + 98 + 99 = 294 = 0x126, which leaves 0x26.
    EXPECT_EQ(ByteSum("abc"), 0x26);
    EXPECT_EQ(ByteSum(""), 0);
    EXPECT_EQ(ByteSum(std::string("\xFF\x01\x00", 3)), 0);
}

// Replaced text is not searched again: "aaa" matches once at the front, and the last "a" stays.
TEST(ReplaceAll, OnePassLeftToRight) {
    struct Case {
        const char *s, *oldText, *newText, *expected;
    } cases[] = {
        {"aaa", "aa", "b", "ba"},
        {"\\\\\\", "\\\\", "\\", "\\\\"},  // three backslashes leave
                                           // two
        {"\\\\", "\\\\", "\\", "\\"},
        {"abc", "", "x", "abc"},  // an empty Old never occurs
        {"a b c", " ", "", "abc"},
        {"xyz", "q", "r", "xyz"},
        {"", "a", "b", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceAll(c.s, c.oldText, c.newText), c.expected) << c.s << " / " << c.oldText;
}
