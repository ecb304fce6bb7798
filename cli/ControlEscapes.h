#pragma once
#include <string>

// A text as the terminal may show it: every control character (C0, DEL, and the C1 range that
// a calculator name's Latin-1 bytes 0x80 to 0x9F become) written as \xNN, so that a name or a
// batch line cannot ring, move the cursor or pass for a line of its own.
std::string EscapeControls(const std::string& utf8);
