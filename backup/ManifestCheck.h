#pragma once
// A manifest comes from outside (a backup folder is something people pass on): what it lists
// is checked before anything of it is used, and the texts that name its entries show what the
// file holds without letting a control character reach the terminal.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backup/CalcTree.h"
#include "platform/ConfinedFolder.h"

namespace kalix::backup {

struct TManifest;

// The largest manifest read, and the most bytes an object's file may hold: a calculator's
// listing gives a size of 31 bits.
inline constexpr std::int64_t kMaxManifestBytes = std::int64_t{64} << 20;
inline constexpr std::int64_t kMaxObjectBytes = std::int64_t{1} << 31;

// Why `file` (UTF-8, "/" between names) is no plain relative path inside a backup folder, as
// the end of a sentence ("is an absolute path"); nothing when it is one.
std::optional<std::string> WhyNotPlainFile(std::string_view file);

// Raises (kalix::Exception) naming the first entry of `manifest` that no backup holds: a file
// that is no plain relative path or not the one its calculator path maps to, a path listed
// twice, an entry whose folder is not listed, a digest that is none.
void CheckEntries(const TManifest& manifest, const std::string& manifestPath);
// Raises: "The manifest M is refused: the object D/Str WHY; nothing was changed or sent".
[[noreturn]] void RefuseEntry(const std::string& manifestPath, const char* kind,
                              const TCalcPath& path, const std::string& why);

// "a symbolic link", "a FIFO", ... for a text.
const char* KindWords(platform::EntryKind kind);

// A calculator path (Latin-1) or a PC file (UTF-8) for a text, control characters as \xNN.
std::string EscapedPath(const TCalcPath& path);
std::string EscapedFile(std::string_view file);

}  // namespace kalix::backup
