#pragma once
// The calculator's folders as the backup walks them: one listing per folder, top down.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backup/JobProgress.h"

namespace kalix {
class TXModemServer;
}

namespace kalix::backup {

// Names below the calculator's top, in its 8-bit characters (Latin-1); empty: the top.
using TCalcPath = std::vector<std::string>;

struct TCalcEntry {
    TCalcPath path;  // from the walk's top folder, the entry's own name last
    bool folder = false;
    unsigned typeCode = 0;
    std::int32_t listedSize = 0;  // bytes, as the listing gives them
};

// The path ChangeDir and ListDirectory take for a folder.
std::string LinkPath(const TCalcPath& folder);
// "GAMES/CHESS/Board" in UTF-8, for texts.
std::string ShownPath(const TCalcPath& path);

// Raises when a folder on the way to `folder` is missing: the calculator's own directory
// change stops silently at the first missing name, which would list another folder.
void CheckFolderExists(TXModemServer& server, const TCalcPath& folder);

// The entries of one folder, which must exist, in listing order; paths of one name each.
std::vector<TCalcEntry> ListFolder(TXModemServer& server, const TCalcPath& folder);

// Every entry below `top` (which must exist), a folder before what it holds, each folder's
// entries in listing order. Reports each listing as "Reading folder i of n" (n: the folders
// known so far); nothing when the progress asked to cancel between two listings.
std::optional<std::vector<TCalcEntry>> WalkTree(TXModemServer& server, const TCalcPath& top,
                                                IJobProgress* progress = nullptr);

}  // namespace kalix::backup
