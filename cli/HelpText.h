#pragma once
#include <string>

// What tethra --help prints: the options, then every command of the command table.
std::string HelpText();
