#include "backup/SendTree.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "backup/JobRun.h"
#include "backup/ManifestCheck.h"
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

// Adds every folder above `path` to `folders`.
void AddParents(const TCalcPath& path, std::set<TCalcPath>& folders) {
    for (std::size_t n = 1; n < path.size(); ++n)
        folders.insert(TCalcPath(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(n)));
}

// What the calculator holds in the folders that the plan's folders and objects go into, each
// listed once, parents first; a folder that is not there (yet) has no listing.
class TCalcFolders {
  public:
    // Nothing: cancelled between two listings.
    static std::optional<TCalcFolders> Read(TXModemServer& server, const TCalcPath& target,
                                            const TSendPlan& plan, IJobProgress* progress) {
        CheckFolderExists(server, target);
        std::set<TCalcPath> parents = {TCalcPath{}};  // in path order: parents first
        for (const TCalcPath& folder : plan.folders) parents.insert(Parent(folder));
        for (const auto& object : plan.objects) parents.insert(Parent(object.path));
        TCalcFolders calc;
        int step = 0;
        for (const TCalcPath& folder : parents) {
            if (progress && progress->CancelRequested()) return std::nullopt;
            // Only a folder the calculator has is listed; the steps count the others too.
            TJobProgress p;
            p.phase = TJobPhase::Reading;
            p.step = ++step;
            p.steps = static_cast<int>(parents.size());
            p.current = ShownPath(Join(target, folder));
            if (progress) progress->JobProgress(p);
            if (folder.empty()) {
                calc.listed_[folder] = ListFolder(server, target);
            } else if (const auto self = calc.Find(folder); self && self->folder) {
                calc.listed_[folder] = ListFolder(server, Join(target, folder));
            }
        }
        return calc;
    }

    // The entry at `path` below the target, if the calculator has one.
    std::optional<TCalcEntry> Find(const TCalcPath& path) const {
        const auto it = listed_.find(Parent(path));
        if (it == listed_.end()) return std::nullopt;
        for (const TCalcEntry& e : it->second)
            if (e.path.back() == path.back()) return e;
        return std::nullopt;
    }

  private:
    std::map<TCalcPath, std::vector<TCalcEntry>> listed_;
};

std::string SomeNames(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < 5; ++i) text += (i ? ", " : "") + names[i];
    if (names.size() > 5) text += " and " + std::to_string(names.size() - 5) + " more";
    return text;
}

}  // namespace

void CheckNames(const TCalcPath& path) {
    for (const std::string& name : path) {
        // A name that is not the path's last would go into a directory change, where a space
        // splits it into two folders and a quote ends the text.
        const std::string where =
            path.size() > 1 ? " (in " + EscapedPath(path) + ")" : std::string();
        std::optional<std::string> why = WhyNotStorable(name);
        if (!why) {
            try {
                CheckNameForCommandText(name);
            } catch (const Exception& e) {
                why = e.Plain();
            }
        }
        if (why)
            RaiseError("The calculator cannot store under the name " + EscapedPath({name}) + where +
                       ": " + *why + "; nothing was sent");
    }
}

TJobResult SendTree(TXModemServer& server, const TCalcPath& target, const TSendPlan& given,
                    const TSendRules& rules, IJobProgress* progress) {
    for (const TCalcPath& folder : given.folders) CheckNames(folder);
    for (const auto& object : given.objects) CheckNames(object.path);
    // A folder that holds something is made before it, whether the plan names it or not: the
    // calculator's directory change stops at a missing name, and what follows would land in
    // the folder above.
    std::set<TCalcPath> folders(given.folders.begin(), given.folders.end());
    for (const TCalcPath& folder : given.folders) AddParents(folder, folders);
    for (const auto& object : given.objects) AddParents(object.path, folders);
    TSendPlan plan = given;
    plan.folders.assign(folders.begin(), folders.end());

    TJobResult result;
    result.objects = static_cast<int>(plan.objects.size());
    const std::optional<TCalcFolders> calc = TCalcFolders::Read(server, target, plan, progress);
    if (!calc) {
        result.cancelled = true;
        return result;
    }
    std::vector<TCalcPath> missing;
    for (const TCalcPath& folder : plan.folders) {
        const auto found = calc->Find(folder);
        if (found && !found->folder)
            RaiseError("The object " + ShownPath(Join(target, folder)) +
                       " is in the way of a folder of that name; nothing was sent");
        if (!found) missing.push_back(folder);
    }
    std::vector<std::string> existing;
    std::vector<bool> exists;
    for (const auto& object : plan.objects) {
        const auto found = calc->Find(object.path);
        if (found && found->folder)
            RaiseError("The folder " + ShownPath(Join(target, object.path)) +
                       " is in the way of an object of that name; nothing was sent");
        exists.push_back(found.has_value());
        if (found) existing.push_back(ShownPath(Join(target, object.path)));
    }
    TExisting rule = rules.existing;
    if (!existing.empty() && rules.ask) {
        const std::optional<TExisting> answer = rules.ask(existing, result.objects);
        if (!answer) {
            result.cancelled = true;
            return result;
        }
        rule = *answer;
    }
    if (!existing.empty() && rule == TExisting::Refuse)
        RaiseError("Already on the calculator: " + SomeNames(existing) +
                   "; nothing was sent (replace them to store over them)");

    // Parents before what they hold.
    std::sort(missing.begin(), missing.end());
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (progress && progress->CancelRequested()) {
            result.cancelled = true;
            return result;
        }
        const TCalcPath& folder = missing[i];
        ReportStep(progress, TJobPhase::MakingFolders, static_cast<int>(i + 1),
                   static_cast<int>(missing.size()), Join(target, folder));
        const TCalcPath parent = Join(target, Parent(folder));
        server.ChangeDir(LinkPath(parent));
        server.MakeDirectory(folder.back());
        // The calculator answers nothing: only its listing tells that the folder is there,
        // and what goes into a folder that is not would land in the one above.
        const std::vector<TCalcEntry> listed = ListFolder(server, parent);
        if (std::none_of(listed.begin(), listed.end(), [&](const TCalcEntry& e) {
                return e.folder && e.path.back() == folder.back();
            }))
            RaiseError("The calculator did not make the folder " + ShownPath(Join(target, folder)) +
                       (result.transferred ? "" : "; nothing was sent"));
    }

    std::vector<const TSendPlan::Object*> sending;
    std::vector<TJobObject> objects;
    for (std::size_t i = 0; i < plan.objects.size(); ++i) {
        if (exists[i] && rule == TExisting::Skip) {
            ++result.skipped;
            continue;
        }
        sending.push_back(&plan.objects[i]);
        objects.push_back({Join(target, plan.objects[i].path), plan.objects[i].bytes});
    }
    TJobRun run(server, progress, TJobDirection::Send, std::move(objects));
    run.Report();
    std::set<TCalcPath> into;  // the folders objects went into
    for (const TSendPlan::Object* object : sending) {
        platform::FileSnapshot file =
            object->read ? object->read() : platform::FileSnapshot::Take(object->pcFile);
        if (!file.Ok()) {
            try {
                file.Bytes();
            } catch (const platform::FileError& e) {
                RaiseError("Cannot read " + object->pcFile + ": " + e.Reason() +
                           (result.transferred ? "; the objects before it were sent"
                                               : "; nothing was sent"));
            }
        }
        const bool sent =
            run.Transfer("Copying " + ShownPath(Join(target, object->path)) + " to the calculator",
                         [&](const auto& watch, const auto& started) {
                             return server.PutFile(object->path.back(), object->pcFile,
                                                   std::move(file), watch, started);
                         });
        if (!sent) {
            result.cancelled = true;
            return result;
        }
        into.insert(Parent(object->path));
        ++result.transferred;
        result.bytes += object->bytes;
    }
    // Each object is looked for where it went, one listing per folder.
    std::vector<std::string> missed;
    for (const TCalcPath& folder : into) {
        const std::vector<TCalcEntry> listed = ListFolder(server, Join(target, folder));
        for (const TSendPlan::Object* object : sending)
            if (Parent(object->path) == folder &&
                std::none_of(listed.begin(), listed.end(), [&](const TCalcEntry& e) {
                    return !e.folder && e.path.back() == object->path.back();
                }))
                missed.push_back(ShownPath(Join(target, object->path)));
    }
    if (!missed.empty())
        RaiseError("The calculator did not store " + SomeNames(missed) + " (" +
                   std::to_string(result.transferred - static_cast<int>(missed.size())) + " of " +
                   std::to_string(result.transferred) + " objects sent arrived)");
    return result;
}

}  // namespace kalix::backup
