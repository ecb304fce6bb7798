/*
 * Prints what the calculator or the system reports, one command per function. PrintFreeMemory and
 * ListDirectory start a session call and let Await turn its callback into a value, while
 * PrintVersion uses what the connection already holds and ListPorts needs no connection. Texts
 * from the calculator pass through EscapeControls, or through JsonString for JSON, before they are
 * printed.
 */
#include "cli/InfoCommands.h"

#include <iostream>

#include "cli/Await.h"
#include "cli/ControlEscapes.h"
#include "cli/DirectoryPath.h"
#include "cli/JsonText.h"
#include "session/Vocabulary.h"

using kalix::session::Callback;
using kalix::session::EntryKind;
using kalix::session::Listing;

namespace {

// The words of ls, which scripts read: only folders and programs have one of their own.
const char* KindWord(EntryKind kind) {
    // A kind without a case of its own prints as obj, so scripts meet no word beyond these three.
    switch (kind) {
        case EntryKind::Directory:
            return "dir";
        case EntryKind::Program:
        case EntryKind::Code:
            return "prog";
        default:
            return "obj";
    }
}

}  // namespace

int ListPorts(const CommandArguments&, std::ostream& out) {
    for (const kalix::session::PortRecord& port : kalix::session::ListCommPorts())
        out << port.path << '\n';
    return 0;
}

int PrintVersion(CliContext& ctx, const CommandArguments&) {
    ctx.out << EscapeControls(ctx.connection.version) << '\n';
    return 0;
}

int PrintFreeMemory(CliContext& ctx, const CommandArguments&) {
    ctx.out << EscapeControls(Await<std::string>(ctx, [&](Callback<std::string> done) {
        return ctx.session.FreeMemory(std::move(done));
    })) << '\n';
    return 0;
}

int ListDirectory(CliContext& ctx, const CommandArguments& args) {
    // Without an argument the path is empty and adds no step, so FolderOf returns ctx.current
    // itself.
    const auto folder = FolderOf(ctx.current, args.plain.empty() ? "" : args.plain[0]);
    // The whole listing is there before the opening bracket goes out.
    const Listing listing = Await<Listing>(
        ctx, [&](Callback<Listing> done) { return ctx.session.List(folder, std::move(done)); });
    const bool json = args.Has("--json");
    if (json) ctx.out << '[';
    const char* separator = "\n";
    for (const kalix::session::Entry& entry : listing) {
        if (json) {
            ctx.out << separator << "  {\"name\": " << JsonString(entry.displayName)
                    << ", \"size\": " << entry.size << ", \"kind\": \"" << KindWord(entry.kind)
                    << "\", \"type_code\": " << entry.typeCode << '}';
            separator = ",\n";
        } else {
            ctx.out << EscapeControls(entry.displayName) << '\t' << entry.size << '\t'
                    << KindWord(entry.kind) << '\n';
        }
    }
    // An empty listing prints [] on one line.
    if (json) ctx.out << (listing.empty() ? "]\n" : "\n]\n");
    return 0;
}
