#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "link/CalcObject.h"
#include "link/Server.h"

// What every command that talks to the calculator works with: the connected server, the
// calculator's top directory and the tool's two output streams.
struct CliContext {
    kalix::TXModemServer& server;
    kalix::TCalcObject& root;
    std::ostream& out;
    std::ostream& err;
    bool verbose;
};

// The words after a command's name, once checked against the command's row.
struct CommandArguments {
    std::vector<std::string> plain;  // in the order given
    std::string optionValue;         // of the command's option; empty when it was not given
    bool flagGiven = false;          // the command's flag was given
};
