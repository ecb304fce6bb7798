/*
 * Formats sizes and times for display and estimates a transfer's time with whole-number
 * arithmetic.
 */
#include "winui/PropertiesText.h"

namespace winui {

std::wstring SizeText(std::int32_t totalBytes) {
    if (totalBytes > 1024) return std::to_wstring(totalBytes / 1024) + L"KB";
    return std::to_wstring(totalBytes) + L"B";
}

std::wstring TimeText(std::int32_t seconds) {
    if (seconds < 60) seconds = 60;
    return std::to_wstring(seconds / 60) + L"mn : " + std::to_wstring(seconds % 60) + L"s";
}

std::int32_t EstimatedSeconds(std::int32_t totalBytes, int bitsPerSecond) {
    // At 9600 bits per second this is 960, so 97000 bytes take 101 seconds.
    const int bytesPerSecond = bitsPerSecond / 10;
    return bytesPerSecond > 0 ? totalBytes / bytesPerSecond : 0;
}

}  // namespace winui
