// get, put, rm, mv. Every name is checked and every directory and object looked up before the
// first change, so that a wrong argument never leaves a command half done: the session does it
// for the calculator's side, these handlers for the PC's.
#include "cli/TransferCommands.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "backup/FileNames.h"
#include "cli/Await.h"
#include "cli/DirectoryPath.h"
#include "cli/JsonText.h"
#include "cli/Options.h"
#include "cli/TerminalProgressView.h"
#include "platform/Files.h"
#include "session/Vocabulary.h"

using kalix::session::Callback;
using kalix::session::Error;
using kalix::session::ErrorKind;
using kalix::session::Folder;
using kalix::session::FolderContents;
using kalix::session::GetItem;
using kalix::session::Listing;
using kalix::session::Nothing;
using kalix::session::PutItem;
using kalix::session::Refuse;

namespace {

namespace fs = std::filesystem;

// "[DIR/]NAME" as the user wrote it, for messages.
std::string Shown(const std::string& dirPath, const std::string& name) {
    if (dirPath.empty()) return name;
    return dirPath.ends_with('/') ? dirPath + name : dirPath + "/" + name;
}

// Runs an operation that transfers one object for each of `what` ("Copying Big from the
// calculator"), in order; a cancel names the one under way.
template <class T, class Start>
T AwaitTransfers(CliContext& ctx, const std::vector<std::string>& what, Start start) {
    const int before = ctx.progress.TransfersStarted();
    try {
        return Await<T>(ctx, start);
    } catch (const Error& e) {
        const int started = ctx.progress.TransfersStarted() - before;
        if (e.Kind() != ErrorKind::Cancelled || started < 1 ||
            started > static_cast<int>(what.size()))
            throw;
        throw Error(ErrorKind::Cancelled, what[started - 1] + " was cancelled", false);
    }
}

// With --json, what the line cost each transfer of `run`, whether it succeeded or failed.
template <class Run>
void WithTransferJson(CliContext& ctx, const CommandArguments& args, Run run) {
    if (!args.Has("--json")) {
        run();
        return;
    }
    const std::size_t first = ctx.progress.Counted().size();
    const auto print = [&] {
        const auto& counted = ctx.progress.Counted();
        ctx.out << '[';
        const char* separator = "\n";
        for (std::size_t i = first; i < counted.size(); ++i) {
            const kalix::session::TransferCounts& c = counted[i];
            ctx.out << separator << "  {\"name\": " << JsonString(c.name) << ", \"direction\": \""
                    << (c.toCalculator ? "put" : "get")
                    << "\", \"ok\": " << (c.succeeded ? "true" : "false")
                    << ", \"fetch\": " << c.fetch << ", \"try\": " << c.attempt
                    << ", \"blocks_sent_again\": " << c.blocksSentAgain << ", \"naks\": " << c.naks
                    << '}';
            separator = ",\n";
        }
        ctx.out << (counted.size() == first ? "]\n" : "\n]\n") << std::flush;
    };
    try {
        run();
    } catch (...) {
        print();
        throw;
    }
    print();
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

// The names of rm grouped by folder, in the order given.
struct DoomedInFolder {
    Folder folder;
    std::vector<std::string> names;
};
using Doomed = std::vector<DoomedInFolder>;

// Names in several folders take one operation each: everything is looked up before the first
// goes, as the session does within one folder.
void CheckAllThere(CliContext& ctx, const Doomed& doomed, bool recursive) {
    const auto listing = [&](const Folder& folder) {
        return Await<Listing>(
            ctx, [&](Callback<Listing> done) { return ctx.session.List(folder, std::move(done)); });
    };
    for (const auto& [folder, names] : doomed) {
        const Listing entries = listing(folder);
        for (const std::string& name : names) {
            const kalix::session::Entry* entry = kalix::session::FindEntry(entries, name);
            if (!entry)
                Refuse("No object " + kalix::session::ShownPath(folder, name) +
                       " on the calculator");
            Folder inside = folder;
            inside.push_back(name);
            if (entry->IsDirectory() && !recursive && !listing(inside).empty())
                Refuse(
                    kalix::session::ShownPath(folder, name) + " is a directory that is not empty",
                    ErrorKind::FolderNotEmpty);
        }
    }
}

kalix::session::Verify VerifyOf(const CommandArguments& args) {
    using kalix::session::Verify;
    if (args.Has("--verify")) return Verify::Always;
    return args.Has("--no-verify") ? Verify::Never : Verify::WhenNoisy;
}

void CheckVerifyWords(const CommandArguments& args) {
    if (args.Has("--verify") && args.Has("--no-verify"))
        throw UsageError("Either --verify or --no-verify, not both");
}

}  // namespace

void CheckGetWords(const CommandArguments& args) {
    CheckVerifyWords(args);
    if (args.Has("--verify") && args.Has("-r"))
        throw UsageError(
            "Option --verify cannot go with -r: it checks single objects (backup --verify checks "
            "a directory)");
    if (args.Has("-n") && args.Has("-r"))
        throw UsageError("Option -n cannot go with -r: it keeps the PC files of single objects");
    if (!args.Has("-o")) return;
    if (args.Value("-o").empty()) throw UsageError("Option -o needs a file name");
    if (args.Has("-d")) throw UsageError("Either -o FILE or -d DEST, not both");
    if (args.plain.size() != 1) throw UsageError("Only one NAME goes with -o FILE");
}

void CheckPutWords(const CommandArguments& args) {
    CheckVerifyWords(args);
    if (args.Has("--verify") && args.Has("-r"))
        throw UsageError(
            "Option --verify cannot go with -r: it checks single objects (restore --verify checks "
            "a directory)");
    if (!args.Has("-n")) return;
    if (args.Value("-n").empty()) throw UsageError("Option -n needs a name");
    if (args.plain.size() != 1) throw UsageError("Only one FILE goes with -n NAME");
}

void CheckGetFiles(const CommandArguments& args) {
    const Destination d = DestinationOf(args);
    if (!d.folder.empty() && !fs::is_directory(d.folder)) Refuse("No folder " + d.folder);
    if (!d.file.empty()) {
        const fs::path parent = fs::path(d.file).parent_path();
        if (!parent.empty() && !fs::is_directory(parent)) Refuse("No folder " + parent.string());
        if (fs::is_directory(d.file))
            Refuse(d.file + " is a folder; -o names the file to write, -d the folder to write into",
                   ErrorKind::PcFile);
        try {
            platform::ResolveLinks(d.file);
        } catch (const platform::FileError& e) {
            Refuse("Cannot write to " + d.file + ": " + e.Reason(), ErrorKind::PcFile);
        }
    }
}

void CheckPutFiles(const CommandArguments& args) {
    for (const std::string& path : args.plain) {
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (!fs::exists(status)) Refuse("No file " + path + " on this computer", ErrorKind::PcFile);
        if (fs::is_directory(status)) {
            if (!args.Has("-r"))
                Refuse(path + " is a folder; add -r to copy it with all it holds",
                       ErrorKind::PcFile);
            if (args.Has("-n"))
                Refuse("-n NAME names a file; the folder " + path + " keeps its own name",
                       ErrorKind::PcFile);
            continue;
        }
        if (!fs::is_regular_file(status))
            Refuse(path + " is not a file that can be copied", ErrorKind::PcFile);
        if (!std::ifstream(path, std::ios::binary))
            Refuse("Cannot read the file " + path + ": " + std::strerror(errno), ErrorKind::PcFile);
    }
}

int CopyFromCalculator(CliContext& ctx, const CommandArguments& args) {
    const Destination d = DestinationOf(args);
    std::vector<GetItem> items;
    std::vector<std::string> shown, what;
    std::vector<Folder> folders;  // directories that -r copies whole
    for (std::size_t i = 0; i < d.names.size(); ++i) {
        const std::string& word = d.names[i];
        const auto [dirPath, name] = SplitObjectPath(word);
        const std::string calcName = ToCalculatorName(name);
        const Folder folder = FolderOf(ctx.current, dirPath);
        // "get NAME FILE" where FILE is no folder: the earlier form that -o replaced.
        const bool meantFile = d.names.size() == 2 && i == 1 && d.folder.empty() && d.file.empty();
        // The listing the session needs for the fetch anyway: looked up here, it costs nothing.
        Listing listing;
        try {
            listing = Await<Listing>(ctx, [&](Callback<Listing> done) {
                return ctx.session.List(folder, std::move(done));
            });
        } catch (const Error& e) {
            if (!meantFile || e.Kind() != ErrorKind::Refused) throw;
        }
        const kalix::session::Entry* entry = kalix::session::FindEntry(listing, calcName);
        if (!entry && meantFile)
            Refuse("No object " + word + " on the calculator; to copy " + d.names[0] +
                   " into the PC file " + word + ", add -o: get " + d.names[0] + " -o " + word);
        if (entry && entry->IsDirectory()) {
            if (!args.Has("-r"))
                Refuse(Shown(dirPath, name) + " is a directory; add -r to copy it whole (get -r " +
                       word + "), or use backup");
            if (!d.file.empty())
                Refuse(Shown(dirPath, name) +
                       " is a directory; -o names a file, -d the folder to copy it into");
            Folder inside = folder;
            inside.push_back(calcName);
            folders.push_back(inside);
            continue;
        }
        // The object's own name becomes a file name here: never one that leaves the folder.
        if (d.file.empty()) kalix::session::CheckNameForFileName(calcName);
        // A name longer than any PC file name gets the short form a backup and get -r give it.
        const std::string fileName = name.size() > kalix::backup::kMaxFileNameBytes
                                         ? kalix::backup::FileNameOf(calcName)
                                         : name;
        const std::string pcPath = !d.file.empty()    ? d.file
                                   : d.folder.empty() ? fileName
                                                      : (fs::path(d.folder) / fileName).string();
        // Two objects of one name from two directories would land in one file.
        for (std::size_t j = 0; j < items.size(); ++j)
            if (items[j].pcPath == pcPath)
                Refuse(shown[j] + " and " + Shown(dirPath, name) + " would both go to " + pcPath);
        // cp -n: a PC file that exists stays as it is.
        if (args.Has("-n") && fs::exists(pcPath)) continue;
        items.push_back({folder, calcName, pcPath, VerifyOf(args)});
        shown.push_back(Shown(dirPath, name));
        what.push_back("Copying " + shown.back() + " from the calculator");
    }
    // What a run killed in the middle of a transfer left in the folder goes now.
    if (d.file.empty()) platform::RemoveStalePartFiles(d.folder.empty() ? "." : d.folder);
    if (!items.empty())
        WithTransferJson(ctx, args, [&] {
            AwaitTransfers<Nothing>(ctx, what, [&](Callback<Nothing> done) {
                return ctx.session.Get(items, std::move(done));
            });
        });
    const std::string parent = d.folder.empty() ? "." : d.folder;
    for (const Folder& folder : folders)
        Await<kalix::backup::TJobResult>(ctx, [&](Callback<kalix::backup::TJobResult> done) {
            return ctx.session.CopyFolderFrom(folder, parent, std::move(done));
        });
    return 0;
}

int CopyToCalculator(CliContext& ctx, const CommandArguments& args) {
    std::vector<PutItem> items;
    std::vector<std::string> what, folders;
    std::string calcName;
    if (args.Has("-n")) {
        const std::string typed = args.Value("-n");
        if (typed.find('/') != std::string::npos)
            Refuse("The name " + typed + " must be a name, not a path; -d DIR names the directory");
        calcName = ToCalculatorName(typed);
    }
    for (const std::string& path : args.plain) {
        if (args.Has("-r") && fs::is_directory(path)) {
            folders.push_back(path);
            continue;
        }
        const std::string name = fs::path(path).filename().string();
        if (name.empty() || name == "." || name == "..") Refuse(path + " does not name a file");
        items.push_back({path, calcName, args.Has("--replace"), VerifyOf(args)});
        what.push_back("Copying " + path + " to the calculator");
    }
    const Folder folder = FolderOf(ctx.current, args.Value("-d"));
    if (!items.empty())
        WithTransferJson(ctx, args, [&] {
            AwaitTransfers<Listing>(ctx, what, [&](Callback<Listing> done) {
                return ctx.session.Put(folder, items, std::move(done));
            });
        });
    for (const std::string& pcFolder : folders)
        Await<kalix::backup::TJobResult>(ctx, [&](Callback<kalix::backup::TJobResult> done) {
            return ctx.session.CopyFolderTo(pcFolder, folder, args.Has("--replace"),
                                            std::move(done));
        });
    return 0;
}

int RemoveObjects(CliContext& ctx, const CommandArguments& args) {
    Doomed doomed;
    for (const std::string& arg : args.plain) {
        const auto [dirPath, name] = SplitObjectPath(arg);
        const Folder folder = FolderOf(ctx.current, dirPath);
        const std::string calcName = ToCalculatorName(name);
        const auto same = std::ranges::find(doomed, folder, &DoomedInFolder::folder);
        if (same != doomed.end())
            same->names.push_back(calcName);
        else
            doomed.push_back({folder, {calcName}});
    }
    // The calculator purges a directory with everything in it: only -r says that is meant.
    const bool recursive = args.Has("-r");
    if (doomed.size() > 1) CheckAllThere(ctx, doomed, recursive);
    for (const DoomedInFolder& d : doomed)
        Await<Listing>(ctx, [&](Callback<Listing> done) {
            return ctx.session.Delete(
                d.folder, d.names,
                recursive ? FolderContents::DeleteToo : FolderContents::MustBeEmpty,
                std::move(done));
        });
    return 0;
}

int RenameObject(CliContext& ctx, const CommandArguments& args) {
    const auto [dirPath, oldName] = SplitObjectPath(args.plain[0]);
    const std::string& typed = args.plain[1];
    if (typed.empty()) Refuse("The new name is empty");
    if (typed.find('/') != std::string::npos)
        Refuse("The new name " + typed + " must be a name, not a path");
    const std::string newName = ToCalculatorName(typed, "The new name");
    const Folder folder = FolderOf(ctx.current, dirPath);
    const std::string calcName = ToCalculatorName(oldName);
    Await<Listing>(ctx, [&](Callback<Listing> done) {
        return ctx.session.Rename(folder, calcName, newName, std::move(done));
    });
    return 0;
}
