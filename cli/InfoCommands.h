#pragma once
// Commands that read from the calculator, and ports, which needs none. Each returns the exit
// status; the arguments are checked already.
#include <iosfwd>

#include "cli/CliContext.h"

int ListPorts(const CommandArguments& args, std::ostream& out);
int PrintVersion(CliContext& ctx, const CommandArguments& args);
int PrintFreeMemory(CliContext& ctx, const CommandArguments& args);
int ListDirectory(CliContext& ctx, const CommandArguments& args);
