#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "link/CalcObject.h"
#include "link/Server.h"

// What every command works with: the connected server, the calculator's top directory and
// the tool's two output streams.
struct CliContext {
    kalix::TXModemServer& server;
    kalix::TCalcObject& root;
    std::ostream& out;
    std::ostream& err;
    bool verbose;
};

// Each returns the exit status; a command name it does not know gives -1.
int RunInfoCommand(CliContext& ctx, const std::string& command,
                   const std::vector<std::string>& args);
int RunTransferCommand(CliContext& ctx, const std::string& command,
                       const std::vector<std::string>& args);
// Commands that need no calculator.
bool IsOfflineCommand(const std::string& command);
int RunOfflineCommand(const std::string& command, const std::vector<std::string>& args,
                      std::ostream& out);
bool IsKnownCommand(const std::string& command);
