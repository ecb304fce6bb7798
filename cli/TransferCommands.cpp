// get, put, rm, mv. Every name is checked and every directory and object looked up before the
// first change, so that a wrong argument never leaves a command half done.
#include "cli/TransferCommands.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "cli/DirectoryPath.h"
#include "cli/FailureText.h"
#include "cli/Options.h"
#include "cli/TerminalProgressView.h"
#include "link/Commands.h"
#include "link/NameRule.h"
#include "link/Transfer.h"
#include "support/Latin1.h"
#include "support/Utils.h"

using kalix::CheckNameForCommandText;
using kalix::CheckNameForFileName;
using kalix::RaiseError;
using kalix::TCalcObject;
using kalix::WhyNotStorable;

namespace {

namespace fs = std::filesystem;

// "[DIR/]NAME" as the user wrote it, for messages.
std::string Shown(const std::string& dirPath, const std::string& name) {
    return dirPath.empty() ? name : dirPath + "/" + name;
}

TCalcObject& FindObject(CliContext& ctx, const std::string& dirPath, const std::string& name,
                        TCalcObject*& object) {
    TCalcObject& dir = ResolveDirectory(ctx.root, dirPath);
    object = FindChild(dir, ToCalculatorName(name));
    if (!object) RaiseError("No object " + Shown(dirPath, name) + " on the calculator");
    return dir;
}

// Ends the view's bar; on a failure raises with the transfer's own account of what went wrong
// on the PC's side, such as a file that cannot be written.
void TransferEnded(CliContext& ctx, bool succeeded, const std::string& what) {
    auto* view = dynamic_cast<TTerminalProgressView*>(ctx.server.Progress.get());
    if (view) view->Finish(succeeded);
    if (succeeded) return;
    if (view && view->Cancelled()) RaiseError(what + " was cancelled");
    if (view && !view->LastError().empty())
        RaiseError(what + " failed: " + FailureText(view->LastError()));
    RaiseError(what + " failed");
}

// Where get's objects go. Every word is an object, as put and rm take theirs; the earlier
// "get NAME DEST" keeps working where DEST is a folder, as cp takes its last word.
struct Destination {
    std::vector<std::string> names;
    std::string folder;  // empty: the current folder
    std::string file;    // -o: the one object's PC file
};

Destination DestinationOf(const CommandArguments& args) {
    Destination d{args.plain, args.Value("-d"), args.Value("-o")};
    if (!args.Has("-d") && !args.Has("-o") && d.names.size() >= 2 &&
        fs::is_directory(d.names.back())) {
        d.folder = d.names.back();
        d.names.pop_back();
    }
    return d;
}

}  // namespace

void CheckGetWords(const CommandArguments& args) {
    if (!args.Has("-o")) return;
    if (args.Has("-d")) throw UsageError("get takes -o FILE or -d DEST, not both");
    if (args.plain.size() != 1) throw UsageError("get -o FILE takes one NAME");
}

int CopyFromCalculator(CliContext& ctx, const CommandArguments& args) {
    const Destination d = DestinationOf(args);
    if (!d.folder.empty() && !fs::is_directory(d.folder)) RaiseError("No folder " + d.folder);
    if (!d.file.empty()) {
        const fs::path parent = fs::path(d.file).parent_path();
        if (!parent.empty() && !fs::is_directory(parent))
            RaiseError("No folder " + parent.string());
    }
    struct Fetch {
        TCalcObject* dir;
        std::string name, shown, pcPath;
        int size;
    };
    std::vector<Fetch> fetches;
    for (const std::string& word : d.names) {
        const auto [dirPath, name] = SplitObjectPath(word);
        CheckNameForCommandText(name);
        if (d.file.empty()) CheckNameForFileName(name);
        TCalcObject* object = nullptr;
        TCalcObject& dir = FindObject(ctx, dirPath, name, object);
        if (object->IsDirectory())
            RaiseError(Shown(dirPath, name) + " is a directory; only objects can be copied");
        const std::string pcPath = !d.file.empty()    ? d.file
                                   : d.folder.empty() ? name
                                                      : (fs::path(d.folder) / name).string();
        // Two objects of one name from two directories would land in one file.
        for (const Fetch& earlier : fetches)
            if (earlier.pcPath == pcPath)
                RaiseError(earlier.shown + " and " + Shown(dirPath, name) + " would both go to " +
                           pcPath);
        fetches.push_back(
            {&dir, ToCalculatorName(name), Shown(dirPath, name), pcPath, object->Size});
    }
    for (const Fetch& f : fetches) {
        ctx.server.ChangeDir(f.dir->GetPath());
        TransferEnded(ctx, ctx.server.GetFile(f.name, f.pcPath, f.size),
                      "Copying " + f.shown + " from the calculator");
    }
    return 0;
}

int CopyToCalculator(CliContext& ctx, const CommandArguments& args) {
    std::vector<std::pair<std::string, std::string>> files;  // PC path, object name
    for (const std::string& path : args.plain) {
        const std::string name = fs::path(path).filename().string();
        if (name.empty() || name == "." || name == "..") RaiseError(path + " does not name a file");
        CheckNameForCommandText(name);
        if (!fs::is_regular_file(path) || ::access(path.c_str(), R_OK) != 0)
            RaiseError("Cannot read the file " + path);
        files.emplace_back(path, ToCalculatorName(name));
    }
    TCalcObject& dir = ResolveDirectory(ctx.root, args.Value("-d"));
    for (const auto& [path, name] : files) {
        ctx.server.ChangeDir(dir.GetPath());
        TransferEnded(ctx, ctx.server.PutFile(name, path),
                      "Copying " + path + " to the calculator");
    }
    return 0;
}

int RemoveObjects(CliContext& ctx, const CommandArguments& args) {
    std::vector<std::pair<TCalcObject*, std::string>> doomed;  // directory, name
    for (const std::string& arg : args.plain) CheckNameForCommandText(SplitObjectPath(arg).second);
    for (const std::string& arg : args.plain) {
        const auto [dirPath, name] = SplitObjectPath(arg);
        TCalcObject* object = nullptr;
        TCalcObject& dir = FindObject(ctx, dirPath, name, object);
        // The calculator purges a directory with everything in it: only -r says that is meant.
        if (object->IsDirectory() && !args.Has("-r") && !object->GetChildren().empty())
            RaiseError(Shown(dirPath, name) +
                       " is a directory that is not empty; add -r to delete it with all it holds");
        doomed.emplace_back(&dir, ToCalculatorName(name));
    }
    for (const auto& [dir, name] : doomed) {
        ctx.server.ChangeDir(dir->GetPath());
        ctx.server.DeleteObject(name);
    }
    return 0;
}

int RenameObject(CliContext& ctx, const CommandArguments& args) {
    const auto [dirPath, oldName] = SplitObjectPath(args.plain[0]);
    const std::string& typed = args.plain[1];
    if (typed.empty()) RaiseError("The new name is empty");
    if (typed.find('/') != std::string::npos)
        RaiseError("The new name " + typed + " must be a name, not a path");
    const std::optional<std::string> newName = Utf8ToLatin1(typed);
    if (!newName)
        RaiseError("The new name " + typed +
                   " holds characters outside Latin-1, which the calculator cannot store");
    // The rename text purges the old name before it stores the new one: a name the calculator
    // cannot store under would cost the object.
    if (const auto why = WhyNotStorable(*newName))
        RaiseError("The calculator cannot store under the name " + typed + ": " + *why);
    CheckNameForCommandText(oldName);
    TCalcObject* object = nullptr;
    TCalcObject& dir = FindObject(ctx, dirPath, oldName, object);
    // The calculator would store over an object of that name: nothing is lost silently.
    if (FindChild(dir, *newName))
        RaiseError(Shown(dirPath, typed) + " already exists on the calculator");
    ctx.server.ChangeDir(dir.GetPath());
    ctx.server.RenameObject(ToCalculatorName(oldName), *newName);
    return 0;
}
