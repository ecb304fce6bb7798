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
