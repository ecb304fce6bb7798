/*
 * Converts text between Latin-1 and UTF-8 and finds the first character that stands in the way.
 * FirstBeyondLatin1 cuts its text into single sequences and puts each through Utf8ToLatin1, so the
 * two agree on what can be converted.
 */
#include "support/Latin1.h"

std::string Latin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (const char c : latin1) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            // The top two bits go into the first byte, the low six into the second: 0xE9 becomes
            // C3 A9.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

std::optional<std::string> FirstBeyondLatin1(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // A sequence cut short or broken is one byte that is no character.
        if (lead >= 0x80 && lead < 0xC0) length = 1;
        // Setting length to 1 also ends this loop, so the bad lead byte is then tested alone and
        // returned.
        for (std::size_t k = 1; k < length; ++k)
            if (i + k >= utf8.size() || (static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80)
                length = 1;
        const std::string_view one = utf8.substr(i, length);
        if (!Utf8ToLatin1(one)) return std::string(one);
        i += length;
    }
    return std::nullopt;
}

std::optional<std::string> Utf8ToLatin1(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            continue;
        }
        // Latin-1 above 127 is exactly the two-byte sequences C2 80 to C3 BF.
        if ((b != 0xC2 && b != 0xC3) || i + 1 == utf8.size()) return std::nullopt;
        const auto next = static_cast<unsigned char>(utf8[++i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        // The reverse of the split above: C3 A9 gives (3 << 6) | 0x29, which is 0xE9.
        out += static_cast<char>(((b & 0x03) << 6) | (next & 0x3F));
    }
    return out;
}
