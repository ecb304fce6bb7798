#pragma once
// What a manifest may cost to read: it comes from outside, and a document of deep or tiny
// values (62 MB of nested arrays) would take gigabytes as a JSON tree.
#include <optional>
#include <string>
#include <string_view>

namespace kalix::backup {

// A manifest nests four deep (the document, its objects, an object, its path); a little room.
inline constexpr int kMaxManifestDepth = 8;
// A manifest's entries take well over 20 bytes of text a value; a document of smaller values
// is none of ours, and refusing it keeps the tree under a small multiple of the text.
inline constexpr std::size_t kMinManifestBytesPerValue = 8;

// Why the text is not read as a tree, in a few words; nothing when it may be. One pass over
// the text that keeps nothing of it.
std::optional<std::string> WhyNotParsed(std::string_view text);

}  // namespace kalix::backup
