// get, put, rm, mv. Every name is checked and every directory and object looked up before the
// first change, so that a wrong argument never leaves a command half done.
#include "cli/TransferCommands.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "cli/DirectoryPath.h"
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

[[noreturn]] void TransferFailed(CliContext& ctx, const std::string& what) {
    const auto* view = dynamic_cast<const TTerminalProgressView*>(ctx.server.Progress.get());
    if (view && view->Cancelled()) RaiseError(what + " was cancelled");
    // The transfer's own account of what went wrong on the PC's side, such as a file that
    // cannot be written.
    if (view && !view->LastError().empty())
        ctx.err << ReplaceAll(view->LastError(), "\r\n", "\n") << '\n';
    RaiseError(what + " failed");
}

// Where a fetched object goes: DEST as given, or the object's name in DEST (a folder) or in
// the current folder.
std::string Destination(const std::vector<std::string>& args, const std::string& name) {
    if (args.size() < 2 || fs::is_directory(args[1])) {
        CheckNameForFileName(name);
        return args.size() < 2 ? name : (fs::path(args[1]) / name).string();
    }
    const fs::path dest(args[1]);
    const fs::path folder = dest.parent_path().empty() ? "." : dest.parent_path();
    if (!fs::is_directory(folder)) RaiseError("No folder " + folder.string());
    return dest.string();
}

}  // namespace

int CopyFromCalculator(CliContext& ctx, const CommandArguments& arguments) {
    const std::vector<std::string>& args = arguments.plain;
    const auto [dirPath, name] = SplitObjectPath(args[0]);
    CheckNameForCommandText(name);
    const std::string dest = Destination(args, name);
    TCalcObject* object = nullptr;
    TCalcObject& dir = FindObject(ctx, dirPath, name, object);
    if (object->IsDirectory())
        RaiseError(Shown(dirPath, name) + " is a directory; only objects can be copied");
    ctx.server.ChangeDir(dir.GetPath());
    if (!ctx.server.GetFile(ToCalculatorName(name), dest, object->Size))
        TransferFailed(ctx, "Copying " + Shown(dirPath, name) + " from the calculator");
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
    TCalcObject& dir = ResolveDirectory(ctx.root, args.optionValue);
    for (const auto& [path, name] : files) {
        ctx.server.ChangeDir(dir.GetPath());
        if (!ctx.server.PutFile(name, path))
            TransferFailed(ctx, "Copying " + path + " to the calculator");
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
        if (object->IsDirectory() && !args.flagGiven && !object->GetChildren().empty())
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
