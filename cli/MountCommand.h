#pragma once
// mount and unmount: the calculator's folders as a folder of the PC, served through FUSE by a
// tethra of its own (in the background unless --foreground), and that folder let go again.
// Windows has no FUSE: there both say that they are not available.
#include <iosfwd>

#include "cli/CliContext.h"

class ToolSession;

int MountCalculator(ToolSession& session, const CommandArguments& args);
int UnmountCalculator(const CommandArguments& args, std::ostream& out);
