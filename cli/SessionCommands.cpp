/*
 * Carries out the commands that move around and look about within a session, on the calculator and
 * on the PC. The calculator's current folder lives in ToolSession, while the PC's is the process's
 * own working directory. Each command returns 0 when done; failures leave through session::Refuse.
 */
#include "cli/SessionCommands.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "cli/Await.h"
#include "cli/CommandTable.h"
#include "cli/DirectoryPath.h"
#include "cli/HelpText.h"
#include "cli/ToolSession.h"

namespace session = kalix::session;
namespace fs = std::filesystem;

// Without an argument it goes to the root, which needs neither a listing nor an open line.
// SetCurrent comes last, so a refused folder leaves the current one as it was.
int ChangeFolder(ToolSession& s, const CommandArguments& args) {
    const session::Folder folder = FolderOf(s.Current(), args.plain.empty() ? "/" : args.plain[0]);
    if (!folder.empty()) {
        // The parent's listing says whether the folder is there; once listed, it is kept, so
        // cd sends nothing, and the directory change itself waits for a command that needs it.
        const session::Folder parent(folder.begin(), folder.end() - 1);
        s.OpenLine();
        const session::Listing listing =
            Await<session::Listing>(s.Context(), [&](session::Callback<session::Listing> done) {
                return s.Session().List(parent, std::move(done));
            });
        const session::Entry* entry = session::FindEntry(listing, folder.back());
        if (!entry)
            session::Refuse("No directory " + session::ShownFolder(folder) + " on the calculator");
        if (!entry->IsDirectory())
            session::Refuse(session::ShownFolder(folder) + " on the calculator is not a directory");
    }
    s.SetCurrent(folder);
    return 0;
}

int PrintFolder(ToolSession& s, const CommandArguments&) {
    s.Out() << session::ShownFolder(s.Current()) << '\n';
    return 0;
}

int ChangeLocalFolder(ToolSession&, const CommandArguments& args) {
    std::error_code error;
    // Changes the whole process's directory, so relative PC paths in later commands start from
    // there.
    fs::current_path(args.plain[0], error);
    if (error)
        session::Refuse("Cannot go to the PC folder " + args.plain[0] + ": " + error.message(),
                        session::ErrorKind::PcFile);
    return 0;
}

int PrintLocalFolder(ToolSession& s, const CommandArguments&) {
    s.Out() << fs::current_path().string() << '\n';
    return 0;
}

int ListLocalFolder(ToolSession& s, const CommandArguments& args) {
    const fs::path folder = args.plain.empty() ? fs::path(".") : fs::path(args.plain[0]);
    std::error_code error;
    std::vector<std::string> names;
    // The error is tested before each entry is read, since a failed open or increment also ends
    // the loop. Names are gathered first, so a failure prints no partial list.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string() + (it->is_directory() ? "/" : ""));
    if (error)
        session::Refuse("Cannot list the PC folder " + folder.string() + ": " + error.message(),
                        session::ErrorKind::PcFile);
    // The "/" takes part in the order: "a.txt" comes before "a/".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) s.Out() << name << '\n';
    return 0;
}

int PrintCommandHelp(ToolSession& s, const CommandArguments& args) {
    if (args.plain.empty()) {
        s.Out() << SessionHelpText();
        return 0;
    }
    // With true the session's own commands are found too, as in ParseCommandWords.
    s.Out() << CommandHelp(FindCommand(args.plain[0], true));
    return 0;
}

int Quit(ToolSession& s, const CommandArguments&) {
    s.Quit();
    return 0;
}
