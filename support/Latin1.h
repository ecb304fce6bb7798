#pragma once
// The calculator's names and texts are 8-bit bytes read as Latin-1; the PC shows and types UTF-8.
#include <optional>
#include <string>
#include <string_view>

// Each byte becomes the character of the same number.
std::string Latin1ToUtf8(std::string_view latin1);

// The bytes of a UTF-8 text whose characters all lie in Latin-1; nothing when one does not or
// the text is not valid UTF-8.
std::optional<std::string> Utf8ToLatin1(std::string_view utf8);
