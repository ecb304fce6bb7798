#pragma once
#include <string>

// A failure as tethra prints it after "tethra: ": the link's "Error (TEXT)" as TEXT, on one
// line, so that a script reads one failure per line.
std::string FailureText(const std::string& text);
