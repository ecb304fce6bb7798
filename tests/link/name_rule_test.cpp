/*
 * Checks that WhyNotStorable returns nothing for a name that can be stored and otherwise the exact
 * sentence to show, with the length limit tried on both sides, at 255 and 256.
 */
#include <gtest/gtest.h>

#include "link/NameRule.h"

using kalix::WhyNotStorable;

TEST(NameRule, NamesTheCalculatorReadsAsOneName) {
    for (const char* name : {"A", "Hello", "ruyLopez", "Pi100", "X2Y", "\xC9t\xE9", "\xB5m"})
        EXPECT_EQ(WhyNotStorable(name), std::nullopt) << name;
    EXPECT_EQ(WhyNotStorable(std::string(255, 'N')), std::nullopt);
}

TEST(NameRule, NamesThatWouldNotStoreSaySo) {
    struct Case {
        // Names hold one byte per character, but the sentence is UTF-8: byte 0xAB comes back as
        // 0xC2 0xAB. Byte 0x85 is refused as a control character, just as a tab is.
        std::string name, why;
    } cases[] = {
        {"", "A name cannot be empty"},
        {std::string(256, 'N'), "A name holds at most 255 characters"},
        {"2ND", "A name cannot start with a digit"},
        {"My List", "A name cannot hold spaces"},
        {"A+B", "A name cannot hold the character +"},
        {"x.y", "A name cannot hold the character ."},
        {"it's", "A name cannot hold the character '"},
        {"\xABPRG", "A name cannot hold the character \xC2\xAB"},
        {"tab\tname", "A name cannot hold control characters"},
        {"c1\x85", "A name cannot hold control characters"},
    };
    for (const Case& c : cases) EXPECT_EQ(WhyNotStorable(c.name), c.why) << c.name;
}
