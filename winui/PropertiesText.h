#pragma once
// The properties dialog's texts: the selection's total size and the time the line needs for it.
#include <cstdint>
#include <string>

namespace winui {

// "97KB" above 1024 bytes, else "1024B"; kilobytes truncated.
std::wstring SizeText(std::int32_t totalBytes);
// "6mn : 56s"; under a minute shows as one minute; no hour part.
std::wstring TimeText(std::int32_t seconds);
// Bytes per second are a tenth of the bits (start and stop bits); both divisions truncate.
std::int32_t EstimatedSeconds(std::int32_t totalBytes, int bitsPerSecond);

}  // namespace winui
