#pragma once
// The commands of tethra, one row each: the help, the argument checks and the dispatch all read
// from this table.
#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "cli/CliContext.h"

using OfflineHandler = int (*)(const CommandArguments& args, std::ostream& out);
using CalculatorHandler = int (*)(CliContext& ctx, const CommandArguments& args);

struct Command {
    const char* name;
    const char* synopsis;     // its arguments as the help shows them
    std::size_t least, most;  // how many plain arguments it takes
    const char* option;       // an option that takes a value, or nullptr
    const char* optionTakes;  // what its value is, for the usage error
    const char* flag;         // an option without a value, or nullptr
    std::variant<OfflineHandler, CalculatorHandler> handler;
    const char* summary;  // its help line; a line feed goes on in the same column

    bool NeedsCalculator() const { return std::holds_alternative<CalculatorHandler>(handler); }
};

std::span<const Command> Commands();

// Raises UsageError for a name that is no command.
const Command& FindCommand(const std::string& name);

// Sorts the words after the command's name into plain arguments and its option's value;
// raises UsageError when they do not fit the command.
CommandArguments CheckArguments(const Command& command, const std::vector<std::string>& words);
