/*
 * Builds the port list and reads a text from it back into a choice. PortEntries and PortChoiceOf
 * must agree on the two fixed words, so both take them from the same constants.
 */
#include "window/PortEntries.h"

#include <algorithm>

namespace kalix::window {
namespace {

// Changes ASCII letters alone and ignores the locale; other bytes pass unchanged.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), Lower);
    return text;
}

}  // namespace

std::vector<PortEntry> PortEntries(const session::PortList& ports) {
    std::vector<std::string> names;
    // An empty path is left out because PortChoiceOf reads an empty text as Auto.
    for (const session::PortRecord& port : ports)
        if (!port.path.empty()) names.push_back(port.path);
    // Stable, so paths that differ only in case keep the machine's order.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return Lower(x) < Lower(y); });
    });
    std::vector<PortEntry> entries{{kAutoEntry, session::AutoPort{}}};
    for (const std::string& name : names) entries.push_back({name, name});
    entries.push_back({kDisconnectEntry, session::NoPort{}});
    return entries;
}

session::PortChoice PortChoiceOf(const std::string& text) {
    if (text.empty() || Lowered(text) == Lowered(kAutoEntry)) return session::AutoPort{};
    // The entry as it reads once Auto has found a port ("Auto: COM3"): still Auto.
    if (Lowered(text).rfind(Lowered(kAutoEntry) + ":", 0) == 0) return session::AutoPort{};
    if (Lowered(text) == Lowered(kDisconnectEntry)) return session::NoPort{};
    // Returned as typed, not lowered, since case can matter in a port's path.
    return text;
}

std::string AutoText(const std::string& found) {
    return found.empty() ? std::string(kAutoEntry) : std::string(kAutoEntry) + ": " + found;
}

}  // namespace kalix::window
