/*
 * Copies a UTF-8 text byte by byte, replacing control characters with \xNN and passing every other
 * byte through unchanged.
 */
#include "cli/ControlEscapes.h"

#include <cstdio>

namespace {

void AppendEscape(std::string& out, unsigned code) {
    char escaped[8];
    // Four characters and the terminator fit, as callers pass one byte's value.
    std::snprintf(escaped, sizeof escaped, "\\x%02x", code);
    out += escaped;
}

}  // namespace

std::string EscapeControls(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x20 || byte == 0x7F) {
            AppendEscape(out, byte);
        } else if (byte == 0xC2 && i + 1 < utf8.size() &&
                   static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            // U+0085 arrives as C2 85: the C2 is dropped and ++i steps over the 85, giving \x85.
            AppendEscape(out, static_cast<unsigned char>(utf8[++i]));  // U+0080 to U+009F
        } else {
            out += utf8[i];
        }
    }
    return out;
}
