#include "backup/CalcTree.h"

#include <memory>

#include "link/CalcObject.h"
#include "link/Line.h"
#include "link/Server.h"
#include "support/Latin1.h"

namespace kalix::backup {

namespace {

// ListDirectory hands over objects the caller owns.
using TOwnedItems = std::vector<std::unique_ptr<TCalcObject>>;

TOwnedItems List(TXModemServer& server, const TCalcPath& folder) {
    TOwnedItems items;
    for (TCalcObject* item : server.ListDirectory(LinkPath(folder))) items.emplace_back(item);
    return items;
}

TCalcEntry EntryOf(const TCalcObject& item, const TCalcPath& below) {
    TCalcEntry entry;
    entry.path = below;
    entry.path.push_back(item.Name);
    entry.folder = item.IsDirectory();
    entry.typeCode = item.TypeCode;
    entry.listedSize = entry.folder ? 0 : item.Size;
    return entry;
}

// A folder's entries come before what its subfolders hold, as a restore makes them first.
void Walk(TXModemServer& server, const TCalcPath& top, const TCalcPath& below,
          std::vector<TCalcEntry>& out) {
    TCalcPath folder = top;
    folder.insert(folder.end(), below.begin(), below.end());
    std::vector<TCalcPath> subfolders;
    for (const auto& item : List(server, folder)) {
        out.push_back(EntryOf(*item, below));
        if (item->IsDirectory()) subfolders.push_back(out.back().path);
    }
    for (const TCalcPath& sub : subfolders) Walk(server, top, sub, out);
}

}  // namespace

std::string LinkPath(const TCalcPath& folder) {
    std::string path = "\\";
    for (const std::string& name : folder) path += (path.size() > 1 ? "\\" : "") + name;
    return path;
}

std::string ShownPath(const TCalcPath& path) {
    std::string shown;
    for (const std::string& name : path) shown += (shown.empty() ? "" : "/") + Latin1ToUtf8(name);
    return shown;
}

void CheckFolderExists(TXModemServer& server, const TCalcPath& folder) {
    TCalcPath parent;
    for (const std::string& name : folder) {
        bool found = false;
        for (const auto& item : List(server, parent))
            if (item->Name == name && item->IsDirectory()) found = true;
        parent.push_back(name);
        if (!found) RaiseError("There is no folder " + ShownPath(parent) + " on the calculator");
    }
}

std::vector<TCalcEntry> ListFolder(TXModemServer& server, const TCalcPath& folder) {
    std::vector<TCalcEntry> entries;
    for (const auto& item : List(server, folder)) entries.push_back(EntryOf(*item, {}));
    return entries;
}

std::vector<TCalcEntry> WalkTree(TXModemServer& server, const TCalcPath& top) {
    CheckFolderExists(server, top);
    std::vector<TCalcEntry> entries;
    Walk(server, top, {}, entries);
    return entries;
}

}  // namespace kalix::backup
