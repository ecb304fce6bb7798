// Commands that read from the calculator: version, mem, ls; and ports, which needs none.
#include <iostream>

#include "cli/CliContext.h"
#include "cli/DirectoryPath.h"
#include "cli/Options.h"

using kalix::ListCommPorts;
using kalix::TCalcObject;

namespace {

const char* KindWord(std::int32_t kind) {
    switch (kind) {
        case 0: return "dir";
        case 3: return "prog";
        default: return "obj";
    }
}

void ExpectArgs(const std::string& command, const std::vector<std::string>& args,
                std::size_t most) {
    if (args.size() > most) throw UsageError("too many arguments for " + command);
}

}  // namespace

bool IsOfflineCommand(const std::string& command) { return command == "ports"; }

bool IsKnownCommand(const std::string& command) {
    for (const char* c : {"ports", "version", "mem", "ls", "get", "put", "rm", "mv"})
        if (command == c) return true;
    return false;
}

int RunOfflineCommand(const std::string& command, const std::vector<std::string>& args,
                      std::ostream& out) {
    ExpectArgs(command, args, 0);
    const std::string ports = ListCommPorts();
    if (!ports.empty()) out << ports << '\n';
    return 0;
}

int RunInfoCommand(CliContext& ctx, const std::string& command,
                   const std::vector<std::string>& args) {
    if (command == "version") {
        ExpectArgs(command, args, 0);
        ctx.server.CheckConnected();
        ctx.out << ctx.server.Version << '\n';
        return 0;
    }
    if (command == "mem") {
        ExpectArgs(command, args, 0);
        ctx.out << ctx.server.GetFreeMemory() << '\n';
        return 0;
    }
    if (command == "ls") {
        ExpectArgs(command, args, 1);
        TCalcObject& dir = ResolveDirectory(ctx.root, args.empty() ? "" : args[0]);
        for (const TCalcObject* child : dir.GetChildren())
            ctx.out << child->Name << '\t' << child->Size << '\t' << KindWord(child->Kind) << '\n';
        return 0;
    }
    return -1;
}
