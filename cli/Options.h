#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliContext.h"
#include "session/Connection.h"
#include "session/Vocabulary.h"

struct Command;

// A command line that cannot be understood; the tool exits 2 with its text.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Options {
    kalix::session::PortChoice port = kalix::session::AutoPort{};
    kalix::session::LineSpeed speed = kalix::session::kDefaultSpeed;
    bool verbose = false;
    bool quiet = false;
    bool demo = false;
    bool help = false;
    bool version = false;
    std::optional<std::string> batch;  // -b FILE: the commands of FILE ("-": standard input)
    // -p PORT,PORT,... or -p all: the command runs on each calculator at once (cli/ClassSet.h).
    std::vector<std::string> ports;
    bool allPorts = false;
    std::string labelsFile;            // --labels FILE: the names of the calculators
    const Command* command = nullptr;  // none with --help or --version alone
    CommandArguments args;             // the command's own, checked against its row
};

// The whole command line. The tool's options may stand before or after the command, the
// command's own anywhere after its name; "--" ends the options, so that a name may start
// with "-"; "--name=VALUE" is "--name VALUE".
Options ParseOptions(const std::vector<std::string>& argv);

// One command of a batch or the shell, as its words: the session's own commands count, the
// tool's options do not.
Options ParseCommandWords(const std::vector<std::string>& words);

// The calculator's line speeds as words, fastest first, e.g. "9600, 4800, 2400 or 1200"; the
// default speed is followed by defaultMark.
std::string SpeedWords(std::string_view separator, std::string_view lastSeparator,
                       std::string_view defaultMark = {});
