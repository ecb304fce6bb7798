#pragma once
// A command text of the PC, run the way the calculator runs a command line: word by word on a
// stack. A text of several steps can therefore fail half-way and leave the steps before it
// done, which is what a rename to a name the calculator cannot store under costs.
#include <optional>
#include <string>

#include "sim/Tree.h"

namespace sim {

// Runs TEXT in the tree's current directory. Returns the calculator's error message when a
// step failed outside an IFERR (the steps before it stay done), nothing when all went through.
std::optional<std::string> RunCommandLine(Tree& tree, const std::string& text);

}  // namespace sim
