#pragma once
#include <string>

struct Command;

// What tethra --help prints: the options, then every command of the command table.
std::string HelpText();

// One command's line of the help, with its options.
std::string CommandHelp(const Command& command);
// The help of a batch and the shell: every command they take.
std::string SessionHelpText();
