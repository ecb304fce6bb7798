#include "cli/InfoCommands.h"

#include <iostream>

#include "cli/DirectoryPath.h"
#include "cli/JsonText.h"
#include "support/Latin1.h"

using kalix::ListCommPorts;
using kalix::TCalcObject;

namespace {

const char* KindWord(std::int32_t kind) {
    switch (kind) {
        case 0:
            return "dir";
        case 3:
            return "prog";
        default:
            return "obj";
    }
}

}  // namespace

int ListPorts(const CommandArguments&, std::ostream& out) {
    const std::string ports = ListCommPorts();
    if (!ports.empty()) out << ports << '\n';
    return 0;
}

int PrintVersion(CliContext& ctx, const CommandArguments&) {
    ctx.server.CheckConnected();
    ctx.out << Latin1ToUtf8(ctx.server.Version) << '\n';
    return 0;
}

int PrintFreeMemory(CliContext& ctx, const CommandArguments&) {
    ctx.out << Latin1ToUtf8(ctx.server.GetFreeMemory()) << '\n';
    return 0;
}

int ListDirectory(CliContext& ctx, const CommandArguments& args) {
    TCalcObject& dir = ResolveDirectory(ctx.root, args.plain.empty() ? "" : args.plain[0]);
    const bool json = args.Has("--json");
    if (json) ctx.out << '[';
    const char* separator = "\n";
    for (const TCalcObject* child : dir.GetChildren()) {
        const std::string name = Latin1ToUtf8(child->Name);
        if (json) {
            ctx.out << separator << "  {\"name\": " << JsonString(name)
                    << ", \"size\": " << child->Size << ", \"kind\": \"" << KindWord(child->Kind)
                    << "\", \"type_code\": " << child->TypeCode << '}';
            separator = ",\n";
        } else {
            ctx.out << name << '\t' << child->Size << '\t' << KindWord(child->Kind) << '\n';
        }
    }
    if (json) ctx.out << (dir.GetChildren().empty() ? "]\n" : "\n]\n");
    return 0;
}
