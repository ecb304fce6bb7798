#pragma once
// The commands of tethra, one row each: the help, the parsing of the command line, the argument
// checks and the dispatch all read from this table. A new command is a row and a handler.
#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "cli/CliContext.h"

using OfflineHandler = int (*)(const CommandArguments& args, std::ostream& out);
using CalculatorHandler = int (*)(CliContext& ctx, const CommandArguments& args);

// An option of one command; it may stand anywhere after the command's name.
struct CommandOption {
    const char* name;   // "-d", "--json"
    const char* takes;  // what its value is, for the usage error ("a directory"); nullptr: a flag
    const char* help;   // its help line
    const char* alias = nullptr;  // another name for it ("--name" for "-n")
};

struct Command {
    const char* name;
    const char* synopsis;     // its arguments as the help shows them
    std::size_t least, most;  // how many plain arguments it takes
    std::span<const CommandOption> options;
    std::variant<OfflineHandler, CalculatorHandler> handler;
    const char* summary;  // its help line; a line feed goes on in the same column
    // Raises UsageError for words that cannot go together, before anything is opened.
    void (*checkWords)(const CommandArguments& args) = nullptr;

    bool NeedsCalculator() const { return std::holds_alternative<CalculatorHandler>(handler); }
    // The option of that name, or nullptr.
    const CommandOption* FindOption(const std::string& option) const;
};

std::span<const Command> Commands();

// Raises UsageError for a name that is no command.
const Command& FindCommand(const std::string& name);

// Raises UsageError when the words do not fit the command.
void CheckArguments(const Command& command, const CommandArguments& args);
