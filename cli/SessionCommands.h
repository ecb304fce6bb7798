#pragma once
// The commands of a session of many commands (a batch, the shell): the current calculator
// directory and PC folder, help and quit. Each returns the exit status.
#include "cli/CliContext.h"

class ToolSession;

int ChangeFolder(ToolSession& s, const CommandArguments& args);
int PrintFolder(ToolSession& s, const CommandArguments& args);
int ChangeLocalFolder(ToolSession& s, const CommandArguments& args);
int PrintLocalFolder(ToolSession& s, const CommandArguments& args);
int ListLocalFolder(ToolSession& s, const CommandArguments& args);
int PrintCommandHelp(ToolSession& s, const CommandArguments& args);
int Quit(ToolSession& s, const CommandArguments& args);
