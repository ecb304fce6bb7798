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

// The first character of a UTF-8 text that Latin-1 lacks, as it stands there (a byte that
// starts no valid character stands alone); nothing when Utf8ToLatin1 takes the whole text.
std::optional<std::string> FirstBeyondLatin1(std::string_view utf8);
