#include "cli/JsonText.h"

#include <cstdio>

namespace {

std::string Escaped(unsigned code) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
    return escaped;
}

}  // namespace

std::string JsonString(const std::string& utf8) {
    std::string text = "\"";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            text += Escaped(byte);
        } else if (byte == 0xC2 && i + 1 < utf8.size() &&
                   static_cast<unsigned char>(utf8[i + 1]) <= 0x9F &&
                   static_cast<unsigned char>(utf8[i + 1]) >= 0x80) {
            // U+0080 to U+009F: a terminal may take them for controls as it reads the document.
            text += Escaped(static_cast<unsigned char>(utf8[++i]));
        } else {
            text += c;
        }
    }
    return text + "\"";
}
