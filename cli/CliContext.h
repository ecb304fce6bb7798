#pragma once
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "session/CallbackQueue.h"
#include "session/Session.h"

class TTerminalProgressView;

// What every command that talks to the calculator works with: the connected session, the
// queue through which its calls reach this thread, what the progress view shows and the tool's
// two output streams.
struct CliContext {
    kalix::session::Session& session;
    kalix::session::CallbackQueue& queue;
    TTerminalProgressView& progress;
    kalix::session::ConnectionInfo connection;
    std::ostream& out;
    std::ostream& err;
    bool verbose;
    // Where paths without a leading "/" start: the top, or the shell's current directory.
    kalix::session::Folder current = {};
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
