#include "cli/HelpText.h"

#include <algorithm>

#include "cli/CommandTable.h"
#include "cli/Options.h"
#include "support/Utils.h"

namespace {

constexpr std::size_t kSynopsisWidth = 26;
const std::string kIndent = "  ";

// "  ls [DIR]   list DIR: ...", the summary's further lines under its first.
std::string CommandLine(const Command& command) {
    std::string synopsis = command.name;
    if (*command.synopsis) synopsis = synopsis + " " + command.synopsis;
    synopsis.resize(std::max(synopsis.size(), kSynopsisWidth), ' ');
    const std::string under = "\n" + std::string(kIndent.size() + kSynopsisWidth, ' ');
    return kIndent + synopsis + ReplaceAll(command.summary, "\n", under) + "\n";
}

}  // namespace

std::string HelpText() {
    std::string text = "Usage: tethra [-p PORT|auto] [-s " + SpeedWords("|", "|") +
                       "] [-v] [--demo] COMMAND [ARGS]\n";
    text += R"(
Talks to a Corvane Kalix calculator whose XModem server runs (RShift RightArrow).

Options:
  -p PORT   serial port, e.g. /dev/ttyUSB0; "auto" (default) tries every port
)";
    text += "  -s SPEED  line speed in bit/s: " + SpeedWords(", ", " or ", " (default)") + "\n";
    text += R"(  -v        print each status text on standard error as it happens
  --demo    use a virtual calculator inside this process instead of a port
  -h, --help  show this text

Commands:
)";
    for (const Command& command : Commands()) text += CommandLine(command);
    text += R"(
DIR is directory names below the top directory joined by "/" (empty or "/": the top).
Exit status: 0 done, 1 failure (its text on standard error), 2 usage error.
)";
    return text;
}
