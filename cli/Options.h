#pragma once
#include <stdexcept>
#include <string>
#include <vector>

// A command line that cannot be understood; the tool exits 2 with its text.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Options {
    std::string port = "auto";
    std::string speed = "9600";
    bool verbose = false;
    bool demo = false;
    bool help = false;
    std::string command;
    std::vector<std::string> args;  // the command's own arguments and options, in order
};

// Parses the options that precede the command; what follows the command is left to it.
Options ParseOptions(const std::vector<std::string>& argv);

extern const char kUsage[];
