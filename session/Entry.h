#pragma once
// What a listing tells of one entry of a calculator folder, as both front ends show it.
#include <cstdint>
#include <string>
#include <vector>

#include "link/Wire.h"

namespace kalix::session {

// The kinds the link's type codes map to (link/Wire.h).
using EntryKind = kalix::TypeKind;

inline EntryKind KindOfTypeCode(unsigned typeCode) {
    return KindOfType(typeCode);
}
// "directory", "program", "code", "string", "real number", "list", "array", "other".
const char* KindName(EntryKind kind);

struct Entry {
    std::string calcName;     // as the calculator holds it: Latin-1 bytes
    std::string displayName;  // the same name in UTF-8
    EntryKind kind = EntryKind::Other;
    unsigned typeCode = 0;
    std::int64_t size = 0;  // bytes, as listed (a folder lists 0)

    bool IsDirectory() const { return kind == EntryKind::Directory; }
    bool operator==(const Entry&) const = default;
};

using Listing = std::vector<Entry>;

// A calculator folder: the names below the top, each in Latin-1; empty is the top.
using Folder = std::vector<std::string>;

// The entry of that calculator name, or nullptr.
const Entry* FindEntry(const Listing& listing, const std::string& calcName);

// "GAMES/CHESS" in UTF-8 for texts; "/" for the top.
std::string ShownFolder(const Folder& folder);
// "GAMES/CHESS/Board" in UTF-8 for texts: the folder, then the name.
std::string ShownPath(const Folder& folder, const std::string& calcName);

// The calculator's 8-bit (Latin-1) form of a name typed or of a PC file's name, in UTF-8;
// refuses (Error, Refused) one with characters outside Latin-1, which the calculator cannot
// hold. `what` opens the refusal: "The name", "The new name".
std::string ToCalculatorName(const std::string& utf8, const std::string& what = "The name");

}  // namespace kalix::session
