#pragma once
#include <string>
#include <string_view>

#include "session/Error.h"

// A failure as tethra prints it after "tethra: ", on one line so that a script reads one failure
// per line; where a command's option would have made it succeed, the text says which.
std::string FailureText(const kalix::session::Error& error, std::string_view command);
