#include "backup/FileNames.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "support/Latin1.h"
#include "support/Sha256.h"

namespace kalix::backup {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// What ends a cut name: "%" then a character that is no hex digit, which no escape makes.
constexpr std::string_view kCutMark = "%~";
constexpr std::size_t kCutHashDigits = 16;

bool NeedsEscape(unsigned char b) {
    if (b < 0x20 || b == 0x7F || (b >= 0x80 && b < 0xA0)) return true;
    return std::string_view("<>:\"/\\|?*%").find(static_cast<char>(b)) != std::string_view::npos;
}

std::string Escape(unsigned char b) {
    return {'%', kHexDigits[b >> 4], kHexDigits[b & 15]};
}

// Windows opens a device for these names, with or without an extension.
bool IsDeviceName(std::string_view name) {
    std::string stem(name.substr(0, name.find('.')));
    std::transform(stem.begin(), stem.end(), stem.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    static const std::array<std::string_view, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
    if (std::find(kDevices.begin(), kDevices.end(), stem) != kDevices.end()) return true;
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
           stem[3] >= '1' && stem[3] <= '9';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string FileNameOf(std::string_view calcName) {
    if (calcName.empty()) return "%";  // a lone "%", which no escape makes
    const bool allDots = calcName.find_first_not_of('.') == std::string_view::npos;
    const bool device = IsDeviceName(calcName);
    std::string out;
    for (std::size_t i = 0; i < calcName.size(); ++i) {
        const auto b = static_cast<unsigned char>(calcName[i]);
        const bool last = i + 1 == calcName.size();
        // Windows drops a trailing dot or space, so "A." and "A" would be one file there.
        if (NeedsEscape(b) || (allDots && b == '.') || (device && i == 0) ||
            (last && (b == '.' || b == ' ')))
            out += Escape(b);
        else
            out += Latin1ToUtf8(calcName.substr(i, 1));
    }
    if (out.size() <= kMaxFileNameBytes) return out;

    // Cut where no escape or UTF-8 sequence is split, then the hash keeps names apart.
    std::size_t keep = kMaxFileNameBytes - kCutMark.size() - kCutHashDigits;
    while (keep > 0 && ((static_cast<unsigned char>(out[keep]) & 0xC0) == 0x80 ||
                        (keep >= 1 && out[keep - 1] == '%') || (keep >= 2 && out[keep - 2] == '%')))
        --keep;
    out.resize(keep);
    return out + std::string(kCutMark) + Sha256Hex(calcName).substr(0, kCutHashDigits);
}

std::optional<std::string> CalcNameOf(std::string_view fileName) {
    if (fileName == "%") return std::string();
    if (fileName.find(kCutMark) != std::string_view::npos) return std::nullopt;
    std::string utf8;
    for (std::size_t i = 0; i < fileName.size(); ++i) {
        if (fileName[i] == '%' && i + 2 < fileName.size() && HexValue(fileName[i + 1]) >= 0 &&
            HexValue(fileName[i + 2]) >= 0) {
            const auto byte =
                static_cast<char>(HexValue(fileName[i + 1]) * 16 + HexValue(fileName[i + 2]));
            // An escaped byte is Latin-1 already; keep it apart from the UTF-8 around it.
            utf8 += Latin1ToUtf8(std::string_view(&byte, 1));
            i += 2;
        } else {
            utf8.push_back(fileName[i]);
        }
    }
    return Utf8ToLatin1(utf8);
}

}  // namespace kalix::backup
