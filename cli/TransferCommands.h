#pragma once
// Commands that copy, delete or rename objects on the calculator. Each returns the exit status;
// the arguments are checked already.
#include "cli/CliContext.h"

// Raise UsageError for options of get and put that cannot go together.
void CheckGetWords(const CommandArguments& args);
void CheckPutWords(const CommandArguments& args);
// Raise session::Error for PC files and folders that are missing or wrong, before the line opens.
void CheckGetFiles(const CommandArguments& args);
void CheckPutFiles(const CommandArguments& args);
int CopyFromCalculator(CliContext& ctx, const CommandArguments& args);
int CopyToCalculator(CliContext& ctx, const CommandArguments& args);
int RemoveObjects(CliContext& ctx, const CommandArguments& args);
int RenameObject(CliContext& ctx, const CommandArguments& args);
