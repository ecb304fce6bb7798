/*
 * Reads udev rule files into joined lines and tests them against one USB serial adapter.
 * ReadUdevRules picks the .rules files and ReadFile cuts each into rules. The two queries walk
 * those rules in order: KeysOf splits a rule into names, operators and values, RuleFits weighs its
 * matching keys through Fits and Glob, and the first rule that passes is returned. Values are
 * compared without regard to case.
 */
#include "session/UdevRules.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <set>
#include <string_view>

namespace kalix::session {
namespace {

namespace fs = std::filesystem;

std::string Lowered(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// udev's shell-style patterns: *, ? and [set] (with ranges and a leading !).
bool Glob(std::string_view pattern, std::string_view text) {
    // The pattern must cover the whole text: "ttyUSB" does not match "ttyUSB0".
    if (pattern.empty()) return text.empty();
    // The star first stands for nothing; failing that, it takes one character and is tried again
    // on the rest.
    if (pattern[0] == '*')
        return Glob(pattern.substr(1), text) || (!text.empty() && Glob(pattern, text.substr(1)));
    if (text.empty()) return false;
    if (pattern[0] == '[') {
        // The search starts at 2, so a ']' right after the '[' is a member of the set. The set
        // therefore holds at least one character, which set[0] below relies on.
        const std::size_t close = pattern.find(']', 2);
        if (close != std::string_view::npos) {
            std::string_view set = pattern.substr(1, close - 1);
            const bool negated = set[0] == '!';
            if (negated) set.remove_prefix(1);
            bool in = false;
            for (std::size_t i = 0; i < set.size(); ++i) {
                // A '-' makes a range only with a character on both sides; in "[a-]" it stands for
                // itself.
                if (i + 2 < set.size() && set[i + 1] == '-') {
                    in = in || (text[0] >= set[i] && text[0] <= set[i + 2]);
                    i += 2;
                } else {
                    in = in || text[0] == set[i];
                }
            }
            return in != negated && Glob(pattern.substr(close + 1), text.substr(1));
        }
    }
    // A '[' that is never closed also lands here and matches itself.
    return (pattern[0] == '?' || pattern[0] == text[0]) && Glob(pattern.substr(1), text.substr(1));
}

// A value may list alternatives: "ttyUSB*|ttyACM*".
bool Fits(const std::string& pattern, const std::string& value) {
    // An id or port name the device lacks fits nothing, not even "*".
    if (value.empty()) return false;
    const std::string lowered = Lowered(pattern);
    for (std::size_t from = 0;;) {
        const std::size_t bar = lowered.find('|', from);
        // For the last alternative bar is npos, and the huge length makes substr run to the end.
        if (Glob(std::string_view(lowered).substr(from, bar - from), Lowered(value))) return true;
        if (bar == std::string::npos) return false;
        from = bar + 1;
    }
}

// The kernel writes PRODUCT as "%x/%x/%x": without leading zeros.
std::string Unpadded(const std::string& hex) {
    // "0403" becomes "403" and "0000" becomes "0"; an empty id stays empty, so Fits refuses it.
    const std::size_t first = hex.find_first_not_of('0');
    return first == std::string::npos ? std::string(hex.empty() ? "" : "0") : hex.substr(first);
}

struct Key {
    std::string name;  // "ATTRS{idVendor}"
    std::string op;    // "==", "!=", "=", "+=", ":="
    std::string value;
};

std::vector<Key> KeysOf(const std::string& rule) {
    // From ATTRS{idVendor}=="1a86" this takes the name with its braces, the operator and the value
    // without its quotes. Text between such keys, such as commas, is skipped.
    static const std::regex key(R"re(([A-Z_]+(?:\{[^}]*\})?)\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)")re");
    std::vector<Key> keys;
    for (auto it = std::sregex_iterator(rule.begin(), rule.end(), key);
         it != std::sregex_iterator(); ++it)
        keys.push_back({(*it)[1], (*it)[2], (*it)[3]});
    return keys;
}

bool IsVendorKey(const std::string& name) {
    return name == "ATTRS{idVendor}" || name == "ATTR{idVendor}" || name == "ENV{ID_VENDOR_ID}";
}
bool IsProductKey(const std::string& name) {
    return name == "ATTRS{idProduct}" || name == "ATTR{idProduct}" || name == "ENV{ID_MODEL_ID}";
}

// "1a86/7523/*": the first two parts name vendor and product; the device's release is not
// known here, so the third never decides.
bool ProductFits(const std::string& pattern, const UdevDevice& device) {
    const std::size_t slash = pattern.find('/');
    if (slash == std::string::npos) return false;
    const std::size_t second = pattern.find('/', slash + 1);
    return Fits(pattern.substr(0, slash), Unpadded(device.vendor)) &&
           Fits(pattern.substr(slash + 1, second == std::string::npos ? std::string::npos
                                                                      : second - slash - 1),
                Unpadded(device.product));
}

// Whether every key the rule picks its device by fits; `needUsbIds`: the rule must name the
// device by its USB ids, not only by its kernel name.
bool RuleFits(const std::vector<Key>& keys, const UdevDevice& device, bool needUsbIds) {
    bool named = false;
    for (const Key& key : keys) {
        // Assignments stand in the same list as matches and say nothing about which device is
        // meant.
        if (key.op != "==") continue;
        bool fits = true;
        if (IsVendorKey(key.name)) {
            fits = Fits(key.value, device.vendor);
            named = true;
        } else if (IsProductKey(key.name)) {
            // A product id is numbered within its vendor, so it can rule the device out but does
            // not set named.
            fits = Fits(key.value, device.product);
        } else if (key.name == "ENV{PRODUCT}") {
            fits = ProductFits(key.value, device);
            // PRODUCT carries both ids, so it names the device by itself.
            named = true;
        } else if (key.name == "KERNEL" && !needUsbIds) {
            fits = Fits(key.value, device.kernelName);
            named = true;
        }
        // Keys not handled above, such as SUBSYSTEM, keep fits true and never rule the device out;
        // so does KERNEL when needUsbIds is set.
        if (!fits) return false;
    }
    // A rule whose keys all passed but which never named a device would fit every adapter, so it
    // does not count.
    return named;
}

// The operator matters: with "==" the rule tests the variable instead of setting it.
bool SetsOne(const std::vector<Key>& keys, const std::string& name) {
    return std::ranges::any_of(keys, [&](const Key& key) {
        return key.name == name && (key.op == "=" || key.op == ":=") && key.value == "1";
    });
}

void ReadFile(const fs::path& file, std::vector<UdevRule>& rules) {
    std::ifstream in(file);
    std::string text;
    int first = 0;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (text.empty()) first = number;
        const bool continued = line.ends_with('\\');
        if (continued) line.pop_back();
        text += line;
        if (continued) continue;
        // Blank lines and comments are dropped after joining, so a '#' counts only at the start of
        // the joined text.
        const std::size_t start = text.find_first_not_of(" \t");
        if (start != std::string::npos && text[start] != '#')
            rules.push_back({file.string(), first, text.substr(start)});
        text.clear();
    }
}

}  // namespace

std::vector<UdevRule> ReadUdevRules(const std::vector<fs::path>& folders) {
    std::set<std::string> seen;
    std::vector<fs::path> files;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        std::vector<fs::path> here;
        // With ec given, a folder that does not exist yields no entries instead of throwing.
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.path().extension() == ".rules") here.push_back(entry.path());
        // The first folder to offer a file name wins, so callers must pass the folders in order of
        // precedence. The name is noted whatever the file holds, so an empty file still hides
        // later ones.
        for (const fs::path& file : here)
            if (seen.insert(file.filename().string()).second) files.push_back(file);
    }
    // Sorting by name without the folder lets a "70-" file from a later folder come before an
    // "85-" file from an earlier one.
    std::ranges::sort(files, {}, [](const fs::path& file) { return file.filename(); });
    std::vector<UdevRule> rules;
    for (const fs::path& file : files) ReadFile(file, rules);
    return rules;
}

std::optional<UdevRule> ModemManagerIgnores(const std::vector<UdevRule>& rules,
                                            const UdevDevice& device) {
    for (const UdevRule& rule : rules) {
        const std::vector<Key> keys = KeysOf(rule.text);
        // Setting either variable is enough, and with needUsbIds false a rule may name the device
        // by its port name alone.
        if ((SetsOne(keys, "ENV{ID_MM_DEVICE_IGNORE}") ||
             SetsOne(keys, "ENV{ID_MM_TTY_BLACKLIST}")) &&
            RuleFits(keys, device, false))
            return rule;
    }
    return std::nullopt;
}

std::optional<UdevRule> BrlttyClaims(const std::vector<UdevRule>& rules, const UdevDevice& device) {
    for (const UdevRule& rule : rules) {
        // The file's own name is tested, not its path, so a folder with brltty in its name does
        // not count.
        if (fs::path(rule.file).filename().string().find("brltty") == std::string::npos) continue;
        if (RuleFits(KeysOf(rule.text), device, true)) return rule;
    }
    return std::nullopt;
}

}  // namespace kalix::session
