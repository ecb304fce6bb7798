#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// CRC-16/KERMIT computed a nibble at a time, low nibble first.
std::uint32_t NibbleCRC(std::string_view s);

// One left-to-right pass: replacements are never searched again; an empty Old changes nothing.
std::string ReplaceAll(std::string s, std::string_view oldText, std::string_view newText);

// The folder where fetched objects land, with its closing separator. It is a private folder of
// this user inside the system's temporary folder, so that other users can neither read what we
// fetch nor plant links where we write. Raises (std::runtime_error) when it cannot be made safe.
std::string GetTempDir();
