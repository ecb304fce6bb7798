#pragma once
// mkdir, backup and restore. Each returns the exit status; the arguments are checked already.
#include "cli/CliContext.h"

int MakeCalculatorDirectory(CliContext& ctx, const CommandArguments& args);
int BackUpCalculator(CliContext& ctx, const CommandArguments& args);
int RestoreBackup(CliContext& ctx, const CommandArguments& args);
