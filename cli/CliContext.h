#pragma once
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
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

// The words of a command, once checked against the command's row.
struct CommandArguments {
    std::vector<std::string> plain;            // in the order given
    std::map<std::string, std::string> given;  // option name -> value ("" for a flag)

    bool Has(std::string_view option) const { return given.contains(std::string(option)); }
    // The option's value; empty when it was not given.
    std::string Value(std::string_view option) const {
        const auto it = given.find(std::string(option));
        return it == given.end() ? std::string() : it->second;
    }
};
