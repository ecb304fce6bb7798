#include "backup/CalcTree.h"

#include <memory>
#include <optional>

#include "link/CalcObject.h"
#include "link/Commands.h"
#include "link/Line.h"
#include "link/Server.h"
#include "support/Latin1.h"

namespace kalix::backup {

namespace {

// ListDirectory hands over objects the caller owns.
using TOwnedItems = std::vector<std::unique_ptr<TCalcObject>>;

TOwnedItems ListItems(TXModemServer& server, const TCalcPath& folder) {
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

// The walk's listings, each reported before it is asked for.
class TReading {
  public:
    TReading(TXModemServer& server, IJobProgress* progress, int known)
        : server_(server), progress_(progress), known_(known) {}
    void Discovered(int folders) { known_ += folders; }
    // Nothing when the job is to end.
    std::optional<TOwnedItems> List(const TCalcPath& folder) {
        if (progress_) {
            if (progress_->CancelRequested()) return std::nullopt;
            TJobProgress p;
            p.phase = TJobPhase::Reading;
            p.step = ++done_;
            p.steps = known_;
            p.current = ShownPath(folder);
            progress_->JobProgress(p);
        }
        return ListItems(server_, folder);
    }

  private:
    TXModemServer& server_;
    IJobProgress* progress_;
    int known_;
    int done_ = 0;
};

// What tells one listing from another: each entry's name, type and size.
std::string ListingKey(const TOwnedItems& items) {
    std::string key;
    for (const auto& item : items)
        key += item->Name + '\0' + std::to_string(item->TypeCode) + ' ' +
               std::to_string(item->Size) + '\0';
    return key;
}

// The listings of the folders above one on the way down, the nearest first.
struct TAbove {
    std::string key;
    std::shared_ptr<const TAbove> up;
};

// A folder's entries come before what its subfolders hold, as a restore makes them first. One
// folder a step from a stack, not a call a folder: the tree's depth is the calculator's to choose.
bool Walk(TReading& reading, const TCalcPath& top, std::vector<TCalcEntry>& out) {
    struct TPending {
        TCalcPath below;
        std::shared_ptr<const TAbove> above;
    };
    std::vector<TPending> pending{{{}, nullptr}};
    while (!pending.empty()) {
        TPending step = std::move(pending.back());
        pending.pop_back();
        TCalcPath folder = top;
        folder.insert(folder.end(), step.below.begin(), step.below.end());
        if (const auto why = WhyNotNameable(folder)) RaiseError(*why);
        const auto items = reading.List(folder);
        if (!items) return false;
        std::string key = ListingKey(*items);
        for (const TAbove* a = step.above.get(); a; a = a->up.get())
            if (a->key == key) RaiseError(RepeatsAFolderAboveText(folder));
        auto here = std::make_shared<const TAbove>(TAbove{std::move(key), step.above});
        std::vector<TCalcPath> subfolders;
        for (const auto& item : *items) {
            out.push_back(EntryOf(*item, step.below));
            if (item->IsDirectory()) subfolders.push_back(out.back().path);
        }
        reading.Discovered(static_cast<int>(subfolders.size()));
        for (auto sub = subfolders.rbegin(); sub != subfolders.rend(); ++sub)
            pending.push_back({std::move(*sub), here});
    }
    return true;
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
        for (const auto& item : ListItems(server, parent))
            if (item->Name == name && item->IsDirectory()) found = true;
        parent.push_back(name);
        if (!found) RaiseError("There is no folder " + ShownPath(parent) + " on the calculator");
    }
}

std::vector<TCalcEntry> ListFolder(TXModemServer& server, const TCalcPath& folder) {
    std::vector<TCalcEntry> entries;
    for (const auto& item : ListItems(server, folder)) entries.push_back(EntryOf(*item, {}));
    return entries;
}

std::optional<std::vector<TCalcEntry>> WalkTree(TXModemServer& server, const TCalcPath& top,
                                                IJobProgress* progress) {
    // The folders on the way to the top are read first, to tell that it exists.
    TReading reading(server, progress, static_cast<int>(top.size()) + 1);
    TCalcPath parent;
    for (const std::string& name : top) {
        const auto items = reading.List(parent);
        if (!items) return std::nullopt;
        bool found = false;
        for (const auto& item : *items)
            if (item->Name == name && item->IsDirectory()) found = true;
        parent.push_back(name);
        if (!found) RaiseError("There is no folder " + ShownPath(parent) + " on the calculator");
    }
    std::vector<TCalcEntry> entries;
    if (!Walk(reading, top, entries)) return std::nullopt;
    return entries;
}

}  // namespace kalix::backup
