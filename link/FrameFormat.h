#pragma once
// The frame around command arguments and replies, as bytes: 16-bit big-endian length, the data,
// their 8-bit sum. Pure functions, so the reading on the line and a fuzzer share them.
#include <optional>
#include <string_view>

#include "link/Line.h"

namespace kalix {

// The length a two-byte header announces.
int AnnouncedLength(std::string_view header);

// The frame a sender puts on the line for `data` (shorter than 65536 bytes).
ByteString EncodeFrame(std::string_view data);

// The data of the frame at the start of `wire`, taken only when the announcement is at most
// maxLength, every announced byte is there and the sum matches; bytes after it are ignored.
std::optional<ByteString> DecodeFrame(std::string_view wire, int maxLength);

}  // namespace kalix
