#pragma once
// What a PC file must be to go to the calculator as an object: every object starts with a
// 9-byte head (its prolog and size). A shorter file is none; the calculator would list it as
// empty and send back other bytes.
#include <cstdint>
#include <optional>
#include <string>

namespace kalix::session {

inline constexpr std::uintmax_t kObjectHeadBytes = 9;

// Why a PC file of that many bytes cannot be sent as an object, in the user's words; nothing
// when it can. `fileName` is UTF-8.
std::optional<std::string> WhyNotAnObject(const std::string& fileName, std::uintmax_t bytes);

}  // namespace kalix::session
