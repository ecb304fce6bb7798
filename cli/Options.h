#pragma once
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "link/Wire.h"

// A command line that cannot be understood; the tool exits 2 with its text.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Options {
    std::string port = "auto";
    std::string speed = std::to_string(kalix::kLineSpeeds.front());
    bool verbose = false;
    bool demo = false;
    bool help = false;
    std::string command;
    std::vector<std::string> args;  // the command's own arguments and options, in order
};

// Parses the options that precede the command; what follows the command is left to it.
Options ParseOptions(const std::vector<std::string>& argv);

// The calculator's line speeds as words, fastest first, e.g. "9600, 4800, 2400 or 1200"; the
// default speed is followed by defaultMark.
std::string SpeedWords(std::string_view separator, std::string_view lastSeparator,
                       std::string_view defaultMark = {});
