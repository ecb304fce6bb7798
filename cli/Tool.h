#pragma once
#include <iosfwd>
#include <string>
#include <vector>

// The whole tool, callable in-process: returns the exit status.
int RunTool(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err);
