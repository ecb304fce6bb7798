#pragma once
// Commands that copy, delete or rename objects on the calculator. Each returns the exit status;
// the arguments are checked already.
#include "cli/CliContext.h"

// Raises UsageError for get's options that cannot go together.
void CheckGetWords(const CommandArguments& args);
int CopyFromCalculator(CliContext& ctx, const CommandArguments& args);
int CopyToCalculator(CliContext& ctx, const CommandArguments& args);
int RemoveObjects(CliContext& ctx, const CommandArguments& args);
int RenameObject(CliContext& ctx, const CommandArguments& args);
