#pragma once
// What a manifest may cost to read: it comes from outside, and a document of deep or tiny
// values (62 MB of nested arrays) would take gigabytes as a JSON tree.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kalix::backup {

// A manifest nests four deep (the document, its objects, an object, its path); a little room.
inline constexpr int kMaxManifestDepth = 8;
// What the tree of a manifest may take, as a multiple of its text: one written by a backup
// takes about 6, the densest that a tool can make of one (no spaces, one-letter names) 13.
inline constexpr std::size_t kMaxTreeBytesPerTextByte = 16;

// Why the text is not read as a tree, in a few words; nothing when it may be. One pass over
// the text that keeps nothing of it, reckoning what each value would take in the tree.
std::optional<std::string> WhyNotParsed(std::string_view text);

}  // namespace kalix::backup
