#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// CRC-16/KERMIT computed a nibble at a time, low nibble first.
std::uint32_t NibbleCRC(std::string_view s);

// One left-to-right pass: replacements are never searched again; an empty Old changes nothing.
std::string ReplaceAll(std::string s, std::string_view oldText, std::string_view newText);
