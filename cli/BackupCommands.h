#pragma once
// mkdir, backup and restore. Each returns the exit status (a verify that finds differences
// raises); the arguments are checked already.
#include "cli/CliContext.h"

int MakeCalculatorDirectory(CliContext& ctx, const CommandArguments& args);
int BackUpCalculator(CliContext& ctx, const CommandArguments& args);
int RestoreBackup(CliContext& ctx, const CommandArguments& args);
// Raise UsageError for options that cannot go together.
void CheckBackupWords(const CommandArguments& args);
void CheckRestoreWords(const CommandArguments& args);
