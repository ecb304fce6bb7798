/*
 * Builds the help texts from the command table, so a command added there shows up without a change
 * here. CommandHelp lays out one command in two columns; HelpText and SessionHelpText call it for
 * the commands they list and put their own fixed text around the result. Words that depend on the
 * system, such as the example port, come from PortWords, and the speeds from SpeedWords.
 */
#include "cli/HelpText.h"

#include <algorithm>

#include "cli/CommandTable.h"
#include "cli/Options.h"
#include "cli/PortWords.h"
#include "support/Utils.h"

namespace {

constexpr std::size_t kSynopsisWidth = 26;
const std::string kIndent = "  ";

}  // namespace

// "  ls [DIR]   list DIR: ...", the summary's further lines and the command's options under
// its first.
std::string CommandHelp(const Command& command) {
    std::string synopsis = command.name;
    // An empty synopsis adds no space; it must not be null, as it is dereferenced here.
    if (*command.synopsis) synopsis = synopsis + " " + command.synopsis;
    // resize alone would cut a long synopsis, hence the max: "ls [DIR]" (8 characters) gains 18
    // spaces, while one of 30 stays whole and pushes its summary to the right.
    synopsis.resize(std::max(synopsis.size(), kSynopsisWidth), ' ');
    // 2 + 26 = 28 spaces, the column where the summary starts after a synopsis that fits.
    const std::string under = "\n" + std::string(kIndent.size() + kSynopsisWidth, ' ');
    std::string text = kIndent + synopsis + ReplaceAll(command.summary, "\n", under);
    for (const CommandOption& option : command.options)
        text += under + ReplaceAll(option.help, "\n", under);
    return text + "\n";
}

std::string HelpText() {
    const PortWords& ports = ThisSystemsPortWords();
    const std::string options = "tethra [-p PORT|auto|PORT,...|all] [-s " + SpeedWords("|", "|") +
                                "] [-v] [-q]\n              [--demo] [--labels FILE]";
    std::string text = "Usage: " + options + " COMMAND [ARGS]\n";
    text += "       tethra [OPTIONS] -b FILE\n";
    // The line break straight after the opening parenthesis is part of a raw string, so it prints
    // the blank line under the usage.
    text += R"(
Talks to a Corvane Kalix calculator whose XModem server runs (RShift RightArrow).

Options (before or after the command):
)";
    // The raw text is interrupted where a system's own words go in; line breaks and indents inside
    // the literals are printed as they stand.
    text += "  -p PORT   serial port, e.g. " + ports.example +
            R"(; "auto" (default) tries every port;
            PORT,PORT,... or "all" (every port where a calculator answers) runs the
            command on each calculator at once: see "Several calculators" below
  --labels FILE  names for the calculators of -p PORT,PORT,... or -p all: one
            "PORT NAME" or "POSITION NAME" a line, e.g. ")" +
            ports.labelsExample + "\"\n";
    text += "  -s SPEED  line speed in bit/s: " + SpeedWords(", ", " or ", " (default)") + "\n";
    text += R"(  -b FILE   run the commands of FILE ("-": standard input) on one connection, one
            per line; "#" starts a comment; the first failure ends the batch and
            names its line, unless the line starts with "-"
  -v        print each status text on standard error as it happens
  -q        no progress bar (it is drawn only when standard error is a terminal)
  --demo    use a virtual calculator inside this process instead of a port
  -h, --help  show this text
  --version   print the version of tethra
  --        ends the options: what follows are names, even when they start with "-"

Commands:
)";
    for (const Command& command : Commands()) text += CommandHelp(command);
    text += "\nIn a batch (-b) and the shell, besides:\n";
    for (const Command& command : SessionCommands()) text += CommandHelp(command);
    text += R"(
DIR is directory names joined by "/"; without a leading "/" it starts at the current
directory: the top on the command line, the one cd chose in a batch and the shell; ".."
is the directory above.
get takes every word as an object on the calculator, as put and rm do; the earlier form
"get NAME DEST" still works where DEST is an existing folder; for a file name, use -o.
get replaces PC files that exist, as cp does; -n keeps them.
Exit status: 0 done, 1 failure, 2 usage error, 130 interrupted (Ctrl+C); every failure
is one "tethra: TEXT" on standard error.

Several calculators: with -p PORT,PORT,... or -p all, version, mem, ls, get, put, rm,
mkdir, backup and restore run on every calculator at once, each on its own line. Each
calculator goes by )";
    // The text before stops after "goes by" and the text after resumes at "starts with", so
    // ports.naming has to end one sentence and begin the next.
    text +=
        ports.naming +
        R"(starts with "[NAME] ". get and backup write into DEST/NAME/ for each; restore SRC takes
SRC/NAME/ where that holds a backup, else SRC for every calculator. A table ends the
output: calculator, result, time, bytes. A calculator that fails fails alone; the exit
status is 0 only when every calculator succeeded, and each failure is listed on standard
error as "tethra: NAME: TEXT".

)";
    return text + ports.notes;
}

std::string SessionHelpText() {
    std::string text =
        "Commands (a path without a leading \"/\" starts at the current directory):\n";
    // shell is the one command of this table left out here; string_view makes the test compare
    // letters, not addresses.
    for (const Command& command : Commands())
        if (std::string_view(command.name) != "shell") text += CommandHelp(command);
    for (const Command& command : SessionCommands()) text += CommandHelp(command);
    text += "Ctrl+C cancels the command that runs; Ctrl+D or quit ends the session.\n";
    return text;
}
