#pragma once
#include <string>

// A UTF-8 text as a JSON string literal, quotes included: the quote, the backslash and the
// control characters escaped, everything else as it is.
std::string JsonString(const std::string& utf8);
