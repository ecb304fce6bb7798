#pragma once
// tethra doctor: why no calculator answers, as a report of checks with a fix for each problem.
#include "cli/CliContext.h"

class ToolSession;

// 0 when a calculator answered, 1 when none did, 130 when Ctrl+C ended the checks.
int RunDoctor(ToolSession& s, const CommandArguments& args);
