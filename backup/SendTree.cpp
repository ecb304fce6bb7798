#include "backup/SendTree.h"

#include <algorithm>
#include <map>
#include <optional>

#include "backup/JobRun.h"
#include "link/Commands.h"
#include "link/Line.h"
#include "link/NameRule.h"
#include "link/Server.h"
#include "support/Latin1.h"

namespace kalix::backup {

namespace {

TCalcPath Join(const TCalcPath& a, const TCalcPath& b) {
    TCalcPath joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    return joined;
}

TCalcPath Parent(const TCalcPath& path) {
    return TCalcPath(path.begin(), path.end() - 1);
}

void CheckName(const TCalcPath& path) {
    const std::string& name = path.back();
    if (const auto why = WhyNotStorable(name))
        RaiseError("The calculator cannot store " + ShownPath(path) + ": " + *why);
    CheckNameForCommandText(name);
}

// What the calculator holds in the folders a plan touches, listed once each. A folder that is
// not there (yet) has no entry.
class TCalcFolders {
  public:
    TCalcFolders(TXModemServer& server, const TCalcPath& target) : server_(server) {
        CheckFolderExists(server, target);
        target_ = target;
    }
    // The entry at `path` below the target, if the calculator has one.
    std::optional<TCalcEntry> Find(const TCalcPath& path) {
        const auto* entries = Listing(Parent(path));
        if (!entries) return std::nullopt;
        for (const TCalcEntry& e : *entries)
            if (e.path.back() == path.back()) return e;
        return std::nullopt;
    }

  private:
    const std::vector<TCalcEntry>* Listing(const TCalcPath& folder) {
        auto it = listed_.find(folder);
        if (it == listed_.end()) {
            std::optional<std::vector<TCalcEntry>> entries;
            if (folder.empty()) {
                entries = ListFolder(server_, target_);
            } else if (const auto self = Find(folder); self && self->folder) {
                entries = ListFolder(server_, Join(target_, folder));
            }
            it = listed_.emplace(folder, std::move(entries)).first;
        }
        return it->second ? &*it->second : nullptr;
    }

    TXModemServer& server_;
    TCalcPath target_;
    std::map<TCalcPath, std::optional<std::vector<TCalcEntry>>> listed_;
};

}  // namespace

TJobResult SendTree(TXModemServer& server, const TCalcPath& target, const TSendPlan& plan,
                    bool replace, IJobProgress* progress) {
    for (const TCalcPath& folder : plan.folders) CheckName(folder);
    for (const auto& object : plan.objects) CheckName(object.path);

    TCalcFolders calc(server, target);
    std::vector<TCalcPath> missing;
    for (const TCalcPath& folder : plan.folders) {
        const auto found = calc.Find(folder);
        if (found && !found->folder)
            RaiseError("The object " + ShownPath(Join(target, folder)) +
                       " is in the way of a folder of that name; nothing was sent");
        if (!found) missing.push_back(folder);
    }
    std::vector<std::string> existing;
    for (const auto& object : plan.objects) {
        const auto found = calc.Find(object.path);
        if (found && found->folder)
            RaiseError("The folder " + ShownPath(Join(target, object.path)) +
                       " is in the way of an object of that name; nothing was sent");
        if (found) existing.push_back(ShownPath(Join(target, object.path)));
    }
    if (!existing.empty() && !replace) {
        std::string names;
        for (std::size_t i = 0; i < existing.size() && i < 5; ++i)
            names += (i ? ", " : "") + existing[i];
        if (existing.size() > 5) names += " and " + std::to_string(existing.size() - 5) + " more";
        RaiseError("Already on the calculator: " + names +
                   "; nothing was sent (replace them to store over them)");
    }

    // Parents before what they hold.
    std::sort(missing.begin(), missing.end());
    for (const TCalcPath& folder : missing) {
        server.ChangeDir(LinkPath(Join(target, Parent(folder))));
        server.MakeDirectory(folder.back());
    }

    TJobResult result;
    result.objects = static_cast<int>(plan.objects.size());
    std::int64_t total = 0;
    for (const auto& object : plan.objects) total += object.bytes;
    TJobRun run(server, progress, result.objects, total);
    run.Report();
    std::optional<TCalcPath> current;
    for (const auto& object : plan.objects) {
        const TCalcPath folder = Join(target, Parent(object.path));
        if (current != folder) {
            server.ChangeDir(LinkPath(folder));
            current = folder;
        }
        const bool sent =
            run.Transfer(object.path, object.bytes,
                         "Copying " + ShownPath(Join(target, object.path)) + " to the calculator",
                         [&] { return server.PutFile(object.path.back(), object.pcFile); });
        if (!sent) {
            result.cancelled = true;
            return result;
        }
        ++result.transferred;
        result.bytes += object.bytes;
    }
    return result;
}

}  // namespace kalix::backup
