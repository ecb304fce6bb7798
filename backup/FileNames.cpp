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
constexpr std::string_view kOwnFilePrefix = ".tethra-";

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

// A Latin-1 letter, whose case a folder may ignore.
bool IsLetter(unsigned char b) {
    return std::isalpha(b) || (b >= 0xC0 && b != 0xD7 && b != 0xF7);
}

// How far a name's letters are written as escapes: none, the first, all.
enum class Escaped { None, FirstLetter, Letters };

std::string MappedName(std::string_view calcName, Escaped escaped, std::size_t longest) {
    if (calcName.empty()) return "%";  // a lone "%", which no escape makes
    const bool allDots = calcName.find_first_not_of('.') == std::string_view::npos;
    const bool device = IsDeviceName(calcName);
    // The program's own part files and probes start so; no object's file may look like one.
    const bool own = calcName.starts_with(kOwnFilePrefix);
    std::string out;
    bool letterEscaped = false;
    for (std::size_t i = 0; i < calcName.size(); ++i) {
        const auto b = static_cast<unsigned char>(calcName[i]);
        const bool last = i + 1 == calcName.size();
        const bool letter = IsLetter(b) && (escaped == Escaped::Letters ||
                                            (escaped == Escaped::FirstLetter && !letterEscaped));
        letterEscaped = letterEscaped || letter;
        // Windows drops a trailing dot or space, so "A." and "A" would be one file there.
        if (NeedsEscape(b) || (allDots && b == '.') || ((device || own) && i == 0) ||
            (last && (b == '.' || b == ' ')) || letter)
            out += Escape(b);
        else
            out += Latin1ToUtf8(calcName.substr(i, 1));
    }
    if (out.size() <= longest) return out;

    // Cut where no escape or UTF-8 sequence is split, then the hash keeps names apart.
    std::size_t keep = longest - kCutMark.size() - kCutHashDigits;
    while (keep > 0 && ((static_cast<unsigned char>(out[keep]) & 0xC0) == 0x80 ||
                        (keep >= 1 && out[keep - 1] == '%') || (keep >= 2 && out[keep - 2] == '%')))
        --keep;
    out.resize(keep);
    return out + std::string(kCutMark) + Sha256Hex(calcName).substr(0, kCutHashDigits);
}

std::string FileNameOf(std::string_view calcName) {
    return MappedName(calcName, Escaped::None, kMaxFileNameBytes);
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

bool StandsFor(std::string_view fileName, std::string_view calcName) {
    const std::size_t cut = fileName.find(kCutMark);
    if (cut == std::string_view::npos) return CalcNameOf(fileName) == calcName;
    const std::string hash = Sha256Hex(calcName).substr(0, kCutHashDigits);
    return fileName.substr(cut + kCutMark.size()) == hash;
}

TPcNames::TPcNames(platform::NameRules rules, std::vector<std::string> reserved) : rules_(rules) {
    // Never so short that a cut name's hash leaves nothing of the name.
    rules_.longestName = std::clamp<std::size_t>(rules_.longestName, 64, kMaxFileNameBytes);
    for (const std::string& name : reserved) reserved_.insert(Key(name));
}

std::string TPcNames::Key(std::string_view fileName) const {
    if (!rules_.foldsCase) return std::string(fileName);
    // The letters a folder that ignores case takes for one: Latin-1's, as the names hold.
    const std::optional<std::string> latin1 = Utf8ToLatin1(fileName);
    std::string key = latin1.value_or(std::string(fileName));
    for (char& c : key) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (latin1 && b >= 0xC0 && b <= 0xDE && b != 0xD7))
            c = static_cast<char>(b + 0x20);
    }
    return key;
}

bool TPcNames::Keep(std::string_view calcName, const std::string& fileName) {
    if (fileName.size() > rules_.longestName || !StandsFor(fileName, calcName)) return false;
    const std::string key = Key(fileName);
    if (reserved_.count(key) || taken_.count(key)) return false;
    taken_.insert(key);
    return true;
}

std::optional<std::string> TPcNames::Give(std::string_view calcName) {
    for (const Escaped escaped : {Escaped::None, Escaped::FirstLetter, Escaped::Letters}) {
        std::string name = MappedName(calcName, escaped, rules_.longestName);
        const std::string key = Key(name);
        if (reserved_.count(key) || taken_.count(key)) continue;
        taken_.insert(key);
        return name;
    }
    return std::nullopt;
}

bool TPcNames::Taken(const std::string& fileName) const {
    return taken_.count(Key(fileName)) > 0;
}

bool TPcNames::Claim(const std::string& fileName) {
    return taken_.insert(Key(fileName)).second;
}

TCalcNames::Taken TCalcNames::Take(const std::string& fileName) {
    const std::optional<std::string> calcName = CalcNameOf(fileName);
    if (!calcName) return {std::nullopt, "has characters the calculator cannot hold"};
    const auto [earlier, added] = files_.emplace(*calcName, fileName);
    if (!added)
        return {std::nullopt,
                "and " + earlier->second + " would both be stored as " + Latin1ToUtf8(*calcName)};
    return {calcName, {}};
}

}  // namespace kalix::backup
