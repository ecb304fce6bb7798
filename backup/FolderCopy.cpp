// Whole folders copied both ways, as the window's copy, drag and paste and the command line
// use them: the same walk and transfers as a backup, without a manifest.
#include <algorithm>
#include <filesystem>

#include "backup/Backup.h"
#include "backup/FileNames.h"
#include "backup/JobRun.h"
#include "backup/SendTree.h"
#include "link/Line.h"
#include "link/Server.h"

namespace kalix::backup {

namespace fs = std::filesystem;

namespace {

fs::path Below(const fs::path& root, const TCalcPath& path) {
    fs::path p = root;
    for (const std::string& name : path) {
        const std::string file = FileNameOf(name);
        p /= fs::path(std::u8string(file.begin(), file.end()));
    }
    return p;
}

std::string CalcNameOfPath(const fs::path& file) {
    const std::u8string u8 = file.filename().u8string();
    const auto name = CalcNameOf(std::string(u8.begin(), u8.end()));
    if (!name)
        RaiseError("The file name " + std::string(u8.begin(), u8.end()) +
                   " has characters the calculator cannot hold; nothing was sent");
    return *name;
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
    const fs::path root = Below(pcParent, {folder.back()});
    std::vector<const TCalcEntry*> plan;
    std::vector<TJobObject> objects;
    for (const TCalcEntry& e : *entries) {
        if (e.folder) continue;
        plan.push_back(&e);
        TCalcPath path = folder;
        path.insert(path.end(), e.path.begin(), e.path.end());
        objects.push_back({std::move(path), e.listedSize + kFetchExtraBytes});
    }
    // All folders first, so that an empty one is copied too.
    std::error_code error;
    fs::create_directories(root, error);
    for (const TCalcEntry& e : *entries)
        if (e.folder) fs::create_directories(Below(root, e.path), error);
    if (error)
        RaiseError("Cannot make the folders below " + root.string() + ": " + error.message());

    result.objects = static_cast<int>(plan.size());
    TJobRun run(server, progress, TJobDirection::Fetch, objects);
    run.Report();
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const TCalcEntry* e = plan[i];
        const std::string pcFile = Below(root, e->path).string();
        if (!run.Transfer("Copying " + ShownPath(objects[i].path) + " from the calculator",
                          [&](const auto& watch, const auto& started) {
                              return server.GetFile(e->path.back(), pcFile, e->listedSize, watch,
                                                    started);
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
    TSendPlan plan;
    const TCalcPath top = {CalcNameOfPath(root.lexically_normal().has_filename()
                                              ? root.lexically_normal()
                                              : root.lexically_normal().parent_path())};
    plan.folders.push_back(top);
    std::vector<fs::path> files;
    for (const auto& item : fs::recursive_directory_iterator(root)) files.push_back(item.path());
    std::sort(files.begin(), files.end());  // the same order on every run and system
    for (const fs::path& file : files) {
        TCalcPath path = top;
        for (const fs::path& part : file.lexically_relative(root))
            path.push_back(CalcNameOfPath(part));
        if (fs::is_directory(file)) {
            plan.folders.push_back(path);
        } else if (fs::is_regular_file(file)) {
            plan.objects.push_back(
                {path, file.string(), static_cast<std::int64_t>(fs::file_size(file))});
        } else {
            RaiseError(file.string() + " is neither a file nor a folder; nothing was sent");
        }
    }
    return SendTree(server, calcParent, plan,
                    {replace ? TExisting::Replace : TExisting::Refuse, nullptr}, progress);
}

}  // namespace kalix::backup
