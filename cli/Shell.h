#pragma once
#include "cli/CliContext.h"

class ToolSession;

// tethra shell: a prompt with the calculator's current directory ("kalix:/GAMES> ") for the
// tool's commands and the session's own, on one connection, until quit or Ctrl+D. Ctrl+C
// cancels the command that runs, or drops the line being typed, and the session goes on.
int RunShell(ToolSession& session, const CommandArguments& args);
