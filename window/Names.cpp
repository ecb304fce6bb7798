/*
 * Turns names from the PC or the keyboard into calculator names and explains, in words for the
 * user, why one will not do. Typed text goes through CalcNameOf first, because the storage rule in
 * session and the comparisons with names in use work on Latin-1. The checks return an empty
 * optional for a good name and a reason otherwise, while the makers of names return a name to
 * offer. Nothing is kept between calls.
 */
#include "window/Names.h"

#include <algorithm>
#include <filesystem>

#include "session/Vocabulary.h"
#include "support/Latin1.h"

namespace kalix::window {

std::optional<std::string> CalcNameOf(const std::string& utf8) {
    return Utf8ToLatin1(utf8);
}

std::optional<std::string> WhyNotStorable(const std::string& calcName) {
    return session::WhyNotStorable(std::string_view(calcName));
}

std::optional<std::string> WhyNotItsOwnName(const std::string& fileName) {
    const std::optional<std::string> calcName = CalcNameOf(fileName);
    if (!calcName) return "it holds characters that the calculator cannot take";
    return session::WhyNotStorable(std::string_view(*calcName));
}

// Filters the name without its extension, then repairs what is left: "12.txt" gives "12", which
// starts with a digit and becomes "N12".
std::string SuggestedName(const std::string& fileName) {
    const std::filesystem::path path(fileName);
    std::string base = path.stem().string();
    // A path that ends in a separator has no stem, so the whole text is used. An empty file name
    // stays empty here and ends as "NEW".
    if (base.empty()) base = fileName;
    // Character by character: those the calculator has, and that keep a name one word.
    std::string name;
    const std::string latin1 = Utf8ToLatin1(base).value_or(std::string());
    // An empty latin1 means that the conversion failed or there was nothing to convert. The UTF-8
    // bytes then serve as the source, and the loop drops those from 0x80 up, which belong to
    // characters beyond ASCII.
    const std::string& source = latin1.empty() ? base : latin1;
    for (const char b : source) {
        const auto u = static_cast<unsigned char>(b);
        if (latin1.empty() && u >= 0x80) continue;
        if (u < 0x20 || (u >= 0x7F && u < 0xA0)) continue;
        if (kNameBreakers.find(b) != std::string_view::npos) continue;
        name += b;
    }
    if (name.empty()) name = "NEW";
    if (name.front() >= '0' && name.front() <= '9') name.insert(name.begin(), 'N');
    // Comes after the 'N' is put in, so that the added letter counts towards the limit. The name
    // has one byte per character here, so the cut cannot split one; converting to UTF-8 before it
    // could.
    if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
    return Latin1ToUtf8(name);
}

// The base gives way to the number, so the digits are never cut off: when the two together exceed
// kMaxNameLength by one, the base loses its last character. The loop ends on a hit alone, so the
// name must be one that a number can make storable.
std::string NextFreeName(const std::string& name, const std::vector<std::string>& taken) {
    for (int n = 1;; ++n) {
        const std::string number = std::to_string(n);
        std::string base = name;
        if (base.size() + number.size() > kMaxNameLength)
            base.resize(kMaxNameLength - number.size());
        const std::string candidate = base + number;
        if (!session::WhyNotStorable(std::string_view(candidate)) &&
            std::find(taken.begin(), taken.end(), candidate) == taken.end())
            return candidate;
    }
}

std::string NewFolderName(const session::Listing& listing) {
    std::string name = "NEWDIR";
    for (int n = 1; session::FindEntry(listing, name); ++n) name = "NEWDIR" + std::to_string(n);
    return name;
}

// The tests run from the typed characters to the storage rule to the folder's contents, as the
// later two need the Latin-1 name.
std::optional<std::string> WhyNotRenamed(const std::string& oldName, const std::string& newName,
                                         const session::Listing& listing) {
    std::optional<std::string> why;
    const std::optional<std::string> calcName = CalcNameOf(newName);
    if (!calcName) {
        // The first character beyond Latin-1, named as the user typed it.
        why = "The calculator has no character " + FirstBeyondLatin1(newName).value_or("");
    } else if (const std::optional<std::string> rule =
                   session::WhyNotStorable(std::string_view(*calcName))) {
        why = rule;
    } else {
        // The object's own entry is passed over by its display name, so giving it the name it
        // already has is not refused as a clash.
        for (const session::Entry& entry : listing)
            if (entry.calcName == *calcName && entry.displayName != oldName)
                why = "This folder already holds an object of that name";
    }
    if (!why) return std::nullopt;
    return "Cannot rename \u201C" + oldName + "\u201D to \u201C" + newName + "\u201D.\n" + *why;
}

// Unlike WhyNotRenamed there is no old name to pass over: an exact match in `taken`, case
// included, refuses the name.
std::optional<std::string> WhyNotTheName(const std::string& typed,
                                         const std::vector<std::string>& taken) {
    const std::optional<std::string> name = CalcNameOf(typed);
    if (!name) return "The name holds characters that the calculator cannot take";
    if (std::optional<std::string> rule = WhyNotStorable(*name)) return rule;
    for (const std::string& other : taken)
        if (other == *name) return "The name is in use in this folder";
    return std::nullopt;
}

}  // namespace kalix::window
