#include "support/Latin1.h"

#include <gtest/gtest.h>

TEST(Latin1, EveryByteRoundTripsThroughUtf8) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = Latin1ToUtf8(all);
    EXPECT_EQ(utf8.size(), 128u + 2u * 128u);
    EXPECT_EQ(Latin1ToUtf8("Caf\xE9"), "Caf\xC3\xA9");
    EXPECT_EQ(Utf8ToLatin1(utf8), all);
}

TEST(Latin1, TextsOutsideLatin1AreRefused) {
    const char* refused[] = {
        "ab\xE2\x82\xAC",  // the euro sign
        "\xC4\x80",        // U+0100, the first character past Latin-1
        "\xC3",            // cut short
        "\xC3(",           // no continuation byte
        "\xE9",            // Latin-1 itself is not UTF-8
    };
    for (const char* text : refused) EXPECT_FALSE(Utf8ToLatin1(text).has_value()) << text;
}

// What a refusal names: the first character the calculator lacks, whole, as it was typed.
TEST(Latin1, FirstCharacterBeyondLatin1) {
    const struct {
        const char* text;
        std::optional<std::string> first;
    } cases[] = {
        {"Caf\xC3\xA9", std::nullopt},
        {"", std::nullopt},
        {"ab\xE2\x82\xAC", "\xE2\x82\xAC"},                         // the euro sign
        {"\xC3\xA9\xF0\x9F\x98\x80x\xC4\x80", "\xF0\x9F\x98\x80"},  // an emoji before U+0100
        {"a\xE9"
         "b",
         "\xE9"},               // a byte that is no UTF-8
        {"a\xE2\x82", "\xE2"},  // cut short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FirstBeyondLatin1(c.text), c.first);
        EXPECT_EQ(Utf8ToLatin1(c.text).has_value(), !c.first.has_value());
    }
}
