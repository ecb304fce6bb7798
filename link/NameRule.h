#pragma once
// The names the calculator can store an object under. Every command text puts a name between
// single quotes, where the calculator must read it as one name (not a number, an expression or
// two words), and a listing gives a name one length byte. The name is in the calculator's
// 8-bit characters (Latin-1).
#include <optional>
#include <string>
#include <string_view>

#include "support/Latin1.h"

namespace kalix {

inline constexpr std::size_t kMaxNameLength = 255;

// Characters that end a name or make it an expression when the calculator reads it: the
// command language's delimiters, operators and separators, and the program brackets « ».
inline constexpr std::string_view kNameBreakers = " '\"#,;:.()[]{}<>=+-*/^!&|@_\\\xAB\xBB";

// Why NAME cannot be stored under, as a short UTF-8 sentence; nothing when it can.
inline std::optional<std::string> WhyNotStorable(std::string_view name) {
    if (name.empty()) return "A name cannot be empty";
    if (name.size() > kMaxNameLength)
        return "A name holds at most " + std::to_string(kMaxNameLength) + " characters";
    const auto first = static_cast<unsigned char>(name.front());
    if (first >= '0' && first <= '9') return "A name cannot start with a digit";
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || (b >= 0x7F && b < 0xA0)) return "A name cannot hold control characters";
        if (kNameBreakers.find(c) != std::string_view::npos) {
            return c == ' ' ? std::string("A name cannot hold spaces")
                            : "A name cannot hold the character " + Latin1ToUtf8({&c, 1});
        }
    }
    return std::nullopt;
}

}  // namespace kalix
