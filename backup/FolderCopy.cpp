// Whole folders copied both ways, as the window's copy, drag and paste and the command line
// use them: the same walk and transfers as a backup, without a manifest.
#include <algorithm>
#include <filesystem>

#include "backup/Backup.h"
#include "backup/BackupFolder.h"
#include "backup/FileNames.h"
#include "backup/JobRun.h"
#include "backup/ManifestCheck.h"
#include "backup/SendTree.h"
#include "link/Line.h"
#include "link/Server.h"

namespace kalix::backup {

namespace fs = std::filesystem;

namespace {

// The calculator name of a PC file or folder name; raises when it has none.
std::string CalcNameOfFile(const std::string& name) {
    const auto calcName = CalcNameOf(name);
    if (!calcName)
        RaiseError("The file name " + name +
                   " has characters the calculator cannot hold; nothing was sent");
    return *calcName;
}

// Raises for what a fetch could not keep: a folder copy has no manifest to list it in.
void RefuseNotStored(const std::vector<TNotStored>& notStored) {
    if (notStored.empty()) return;
    std::string names;
    for (const TNotStored& n : notStored)
        names += (names.empty() ? "" : "; ") + EscapedPath(n.path) + ": " + n.reason;
    RaiseError("Cannot copy " + names);
}

// The PC folder below `root`, walked through descriptors: every name becomes a calculator name
// once, two files that stand for one calculator name are refused with both names, and a link,
// a FIFO or a device is refused rather than followed or opened.
void PlanBelow(const platform::ConfinedFolder& root, const std::vector<std::string>& pcNames,
               const TCalcPath& calcPath, const std::string& shown, TSendPlan& plan) {
    std::vector<platform::FolderEntry> entries;
    try {
        entries = root.List(pcNames);
    } catch (const platform::FileError& e) {
        RaiseError("Cannot read the folder " + shown + ": " + e.Reason() + "; nothing was sent");
    }
    // The same order on every run and system.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    TCalcNames calcNames;
    for (const platform::FolderEntry& entry : entries) {
        const std::string file = shown + "/" + entry.name;
        const TCalcNames::Taken taken = calcNames.Take(entry.name);
        if (!taken.calcName)
            RaiseError("The file " + file + " " + taken.why + "; nothing was sent");
        TCalcPath path = calcPath;
        path.push_back(*taken.calcName);
        std::vector<std::string> names = pcNames;
        names.push_back(entry.name);
        switch (entry.kind) {
            case platform::EntryKind::Folder:
                plan.folders.push_back(path);
                PlanBelow(root, names, path, file, plan);
                break;
            case platform::EntryKind::File:
                plan.objects.push_back(
                    {path, file, entry.size, [&root, names] { return root.Snapshot(names); }});
                break;
            case platform::EntryKind::Link:
                RaiseError(file + " is a symbolic link, which is not followed; nothing was sent");
            default:
                RaiseError(file + " is neither a file nor a folder; nothing was sent");
        }
    }
}

}  // namespace

TJobResult CopyFolderFromCalculator(TXModemServer& server, const TCalcPath& folder,
                                    const std::string& pcParent, IJobProgress* progress) {
    if (folder.empty()) RaiseError("The top folder cannot be copied as a folder; back it up");
    TJobResult result;
    const std::optional<std::vector<TCalcEntry>> entries = WalkTree(server, folder, progress);
    if (!entries) {
        result.cancelled = true;
        return result;
    }
    std::optional<platform::ConfinedFolder> parent;
    try {
        parent.emplace(pcParent);
    } catch (const platform::FileError& e) {
        RaiseError("Cannot open the folder " + pcParent + ": " + e.what());
    }
    const platform::NameRules rules = parent->RulesOf({});
    // The copied folder is one more entry at the walk's top, what it holds below it.
    std::vector<TCalcEntry> below = {{{folder.back()}, true, 0, 0}};
    for (TCalcEntry e : *entries) {
        e.path.insert(e.path.begin(), folder.back());
        below.push_back(std::move(e));
    }
    TPcFiles pcFiles = PcFilesOf(below, nullptr, rules);
    RefuseNotStored(pcFiles.notStored);

    std::vector<const TCalcEntry*> plan;
    std::vector<TJobObject> objects;
    // All folders first, so that an empty one is copied too.
    for (const TCalcEntry& e : below) {
        if (!e.folder) {
            if (const auto why = WhyNotFetchable(e.path.back()))
                result.notStored.push_back({e.path, *why});
            else
                plan.push_back(&e);
            continue;
        }
        const std::string& file = pcFiles.files.at(e.path);
        try {
            parent->MakeFolders(NamesOf(file));
        } catch (const platform::FileError& error) {
            RaiseError("Cannot make the folder " + PcPath(pcParent, file).string() + ": " +
                       error.Reason());
        }
    }
    RefuseNotStored(result.notStored);
    for (const TCalcEntry* e : plan) {
        TCalcPath path(folder.begin(), folder.end() - 1);
        path.insert(path.end(), e->path.begin(), e->path.end());
        objects.push_back({std::move(path), e->listedSize + kFetchExtraBytes});
    }

    result.objects = static_cast<int>(plan.size());
    TJobRun run(server, progress, TJobDirection::Fetch, objects);
    run.Report();
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const TCalcEntry* e = plan[i];
        const std::string& file = pcFiles.files.at(e->path);
        const std::string pcFile = PcPath(pcParent, file).string();
        std::optional<platform::ReplacementFile> target;
        try {
            target.emplace(parent->Replace(NamesOf(file)));
        } catch (const platform::FileError& error) {
            RaiseError("Cannot write " + pcFile + ": " + error.Reason());
        }
        if (!run.Transfer("Copying " + ShownPath(objects[i].path) + " from the calculator",
                          [&](const auto& watch, const auto& started) {
                              return server.GetFile(e->path.back(), pcFile, std::move(*target),
                                                    e->listedSize, watch, started);
                          })) {
            result.cancelled = true;
            return result;
        }
        ++result.transferred;
        result.bytes += objects[i].bytes;
    }
    return result;
}

TJobResult CopyFolderToCalculator(TXModemServer& server, const std::string& pcFolder,
                                  const TCalcPath& calcParent, bool replace,
                                  IJobProgress* progress) {
    const fs::path root = pcFolder;
    if (!fs::is_directory(root)) RaiseError(pcFolder + " is not a folder");
    const fs::path normal = root.lexically_normal().has_filename()
                                ? root.lexically_normal()
                                : root.lexically_normal().parent_path();
    const std::u8string topName = normal.filename().u8string();
    // The folder the user named is opened once; everything below it is reached from there.
    std::optional<platform::ConfinedFolder> files;
    try {
        files.emplace(pcFolder);
    } catch (const platform::FileError& e) {
        RaiseError("Cannot open the folder " + pcFolder + ": " + e.what());
    }
    TSendPlan plan;
    const TCalcPath top = {CalcNameOfFile(std::string(topName.begin(), topName.end()))};
    plan.folders.push_back(top);
    PlanBelow(*files, {}, top, normal.string(), plan);
    return SendTree(server, calcParent, plan,
                    {replace ? TExisting::Replace : TExisting::Refuse, nullptr}, progress);
}

}  // namespace kalix::backup
