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
class ToolSession;
// A command of the session itself (the shell, cd, lcd, help...): it may use the line or not.
using SessionHandler = int (*)(ToolSession& session, const CommandArguments& args);

// An option of one command; it may stand anywhere after the command's name.
struct CommandOption {
    const char* name;   // "-d", "--json"
    const char* takes;  // what its value is, for the usage error ("a directory"); nullptr: a flag
    const char* help;   // its help line
    const char* alias = nullptr;  // another name for it ("--name" for "-n")
    // What its value names, for completion: 'c' a calculator path, 'p' a PC path, 0 neither.
    char value = 0;
};

struct Command {
    const char* name;
    const char* synopsis;     // its arguments as the help shows them
    std::size_t least, most;  // how many plain arguments it takes
    std::span<const CommandOption> options;
    std::variant<OfflineHandler, CalculatorHandler, SessionHandler> handler;
    const char* summary;  // its help line; a line feed goes on in the same column
    // Raises UsageError for words that cannot go together, before anything is opened.
    void (*checkWords)(const CommandArguments& args) = nullptr;
    // What the plain words name, for completion, one letter each ('c' a calculator path, 'p' a
    // PC path, '-' neither); the last letter stands for every word after it.
    const char* words = "-";
    // Raises session::Error for PC files that are missing or wrong, before the line is opened.
    void (*checkFiles)(const CommandArguments& args) = nullptr;

    bool NeedsCalculator() const { return std::holds_alternative<CalculatorHandler>(handler); }
    // The option of that name, or nullptr.
    const CommandOption* FindOption(const std::string& option) const;
};

std::span<const Command> Commands();
// The commands that only a session of many commands has (a batch, the shell): cd, pwd, lcd...
std::span<const Command> SessionCommands();

// Raises UsageError for a name that is no command, naming the nearest; inSession: the session's
// own commands count too.
const Command& FindCommand(const std::string& name, bool inSession = false);

// Raises UsageError when the words do not fit the command.
void CheckArguments(const Command& command, const CommandArguments& args);
