#include "cli/CommandTable.h"

#include "cli/InfoCommands.h"
#include "cli/Options.h"
#include "cli/TransferCommands.h"

namespace {

// put and rm take any number of names, within reason.
constexpr std::size_t kMany = 1000;

constexpr Command kCommands[] = {
    {"ports", "", 0, 0, nullptr, nullptr, nullptr, ListPorts,
     "list the serial ports, one per line"},
    {"version", "", 0, 0, nullptr, nullptr, nullptr, PrintVersion,
     "print the calculator's version text"},
    {"mem", "", 0, 0, nullptr, nullptr, nullptr, PrintFreeMemory,
     "print the calculator's free memory"},
    {"ls", "[DIR]", 0, 1, nullptr, nullptr, nullptr, ListDirectory,
     "list DIR: name, size in bytes, dir|prog|obj (tab-separated)"},
    {"get", "[DIR/]NAME [DEST]", 1, 2, nullptr, nullptr, nullptr, CopyFromCalculator,
     "copy an object to DEST (a file or an existing folder;\n"
     "default: the current folder, file named after the object)"},
    {"put", "FILE... [-d DIR]", 1, kMany, "-d", "a directory", nullptr, CopyToCalculator,
     "copy PC files to DIR, each under its file name"},
    {"rm", "[-r] [DIR/]NAME...", 1, kMany, nullptr, nullptr, "-r", RemoveObjects,
     "delete objects and empty directories; a directory that\n"
     "holds anything only with -r, and all it holds goes too"},
    {"mv", "[DIR/]OLD NEW", 2, 2, nullptr, nullptr, nullptr, RenameObject,
     "rename an object; refused when NEW is in DIR already\n"
     "or is no name the calculator can store under"},
};

}  // namespace

std::span<const Command> Commands() {
    return kCommands;
}

const Command& FindCommand(const std::string& name) {
    for (const Command& command : kCommands)
        if (name == command.name) return command;
    throw UsageError("unknown command " + name);
}

CommandArguments CheckArguments(const Command& command, const std::vector<std::string>& words) {
    CommandArguments args;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (command.flag && words[i] == command.flag) {
            args.flagGiven = true;
            continue;
        }
        if (command.option && words[i] == command.option) {
            if (++i == words.size())
                throw UsageError(std::string("option ") + command.option + " needs " +
                                 command.optionTakes);
            args.optionValue = words[i];
            continue;
        }
        args.plain.push_back(words[i]);
    }
    if (args.plain.size() < command.least)
        throw UsageError(std::string("missing arguments for ") + command.name);
    if (args.plain.size() > command.most)
        throw UsageError(std::string("too many arguments for ") + command.name);
    return args;
}
