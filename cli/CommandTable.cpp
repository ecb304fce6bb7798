/*
 * Holds the commands as constant rows and answers lookups over them. An option array belongs to
 * one command, whose row refers to it by span; one table serves the command line and a second adds
 * what only a batch or the shell can run. A name goes through FindCommand to its row, then
 * CheckArguments holds the words against that row, and the handler in the row does the work.
 * Nothing here changes at run time, so the tables can be read from several threads.
 */
#include "cli/CommandTable.h"

#include "cli/BackupCommands.h"
#include "cli/DoctorCommand.h"
#include "cli/InfoCommands.h"
#include "cli/MountCommand.h"
#include "cli/NearestName.h"
#include "cli/Options.h"
#include "cli/SessionCommands.h"
#include "cli/Shell.h"
#include "cli/TransferCommands.h"

namespace {

// put, get and rm take any number of names, within reason.
constexpr std::size_t kMany = 1000;

// Fields go by position: name, takes, help, alias, value. JsonOutput in cli/ClassSet.cpp looks for
// "--json" by its spelling, so renaming the option here would still compile but a class set would
// no longer gather its output into one document.
constexpr CommandOption kLsOptions[] = {
    {"--json", nullptr, "--json: a JSON array of {name, size, kind, type_code}"},
};
// A row that sets value has to write out the alias before it, hence the nullptr in front of 'p'.
// Code elsewhere asks for "-d" and "-o" by these spellings, so both sides have to change together.
constexpr CommandOption kGetOptions[] = {
    {"-d", "a folder", "-d DEST: the PC folder (default: the current one)", nullptr, 'p'},
    {"-o", "a file name", "-o FILE: copy the one NAME into the PC file FILE", nullptr, 'p'},
    {"-r", nullptr, "-r: a directory comes too, with all it holds"},
    {"-n", nullptr, "-n, --no-clobber: keep PC files that exist (by\ndefault they are replaced)",
     "--no-clobber"},
    {"--verify", nullptr,
     "--verify: fetch each object twice and compare the\n"
     "copies (a third fetch settles a difference); the\n"
     "file is written only with a copy two fetches agree on"},
    {"--json", nullptr,
     "--json: a JSON array of the transfers: {name,\n"
     "direction, ok, fetch, blocks_sent_again, naks}"},
};
// Options are looked up within one command, so a letter may mean something else here: "-n" takes a
// name, while for get it is a flag, and "-d" names a calculator directory ('c') where get's names
// a PC folder ('p').
constexpr CommandOption kPutOptions[] = {
    {"-d", "a directory", "-d DIR: the calculator directory to copy into", nullptr, 'c'},
    {"-n", "a name", "-n NAME, --name NAME: store the one FILE under NAME", "--name"},
    {"--replace", nullptr, "--replace: store over objects of the same name"},
    {"-r", nullptr, "-r: a PC folder goes too, with all it holds"},
    {"--verify", nullptr,
     "--verify: fetch each object back after it was sent\n"
     "and compare it with the file (again when the copy\n"
     "read back differs); fail when two agree on other bytes"},
    {"--json", nullptr,
     "--json: a JSON array of the transfers: {name,\n"
     "direction, ok, fetch, blocks_sent_again, naks}"},
};
constexpr CommandOption kRmOptions[] = {
    {"-r", nullptr,
     "-r: a directory that holds anything goes too,\n"
     "with all it holds"},
};
// "--verify" also steers a class set: without it each calculator's backup gets a folder of its own
// below DEST, with it that folder is used only when it holds a manifest.
constexpr CommandOption kBackupOptions[] = {
    {"--quick", nullptr,
     "--quick: fetch only objects whose listed size or type\n"
     "code changed; keep the others unverified (an edit\n"
     "at the same size stays unseen)"},
    {"--verify", nullptr,
     "--verify: write nothing; fetch every object and\n"
     "compare it with the backup in DEST; exit status 1\n"
     "when they differ"},
    {"--full", nullptr, "--full: fetch every object (the default; kept for\nscripts)"},
    {"--partial", nullptr,
     "--partial: with --verify, compare a backup that was\n"
     "cut short too"},
};
constexpr CommandOption kRestoreOptions[] = {
    {"-d", "a directory",
     "-d DIR: the calculator directory to restore into\n(default: the one backed up)", nullptr,
     'c'},
    {"--replace", nullptr, "--replace: store over objects that exist"},
    {"--skip-existing", nullptr,
     "--skip-existing: leave objects that exist as they\nare; send the rest"},
    {"--verify", nullptr,
     "--verify: send nothing; fetch every object below\n"
     "DIR and compare it with the backup SRC; exit\n"
     "status 1 when they differ"},
    {"--partial", nullptr,
     "--partial: take a backup that was cut short too\n"
     "(refused otherwise) and send what it holds"},
};

// Flags only: takes stays null and the stored value is empty, so Has, not Value, tells whether one
// was given.
constexpr CommandOption kMountOptions[] = {
    {"--foreground", nullptr,
     "--foreground: serve in this process until Ctrl+C,\n"
     "SIGTERM or unmount (by default a process of its own\n"
     "serves in the background, reporting to the system log)"},
    {"--read-only", nullptr, "--read-only: refuse every change to the calculator"},
    {"--verify", nullptr,
     "--verify: fetch each object back after it was sent\n"
     "and compare it with what was written"},
};

constexpr CommandOption kDoctorOptions[] = {
    {"--json", nullptr,
     "--json: one JSON object: calculator ({port, speed,\n"
     "version} or null), findings [{check, verdict,\n"
     "port, text, fix}]"},
};

// The handler's signature picks the variant's alternative, and through it what NeedsCalculator
// answers. A command listed in kClassSetCommands must keep a CalculatorHandler, because SeatRun
// takes it out with std::get, which throws for any other kind. For completion, backup's "cp" makes
// the first word a calculator path and the second a PC path, while mv's "c-" leaves the new name
// without completion.
constexpr Command kCommands[] = {
    {"ports", "", 0, 0, {}, ListPorts, "list the serial ports, one per line"},
    {"doctor", "[--json]", 0, 0, kDoctorOptions, RunDoctor,
     "why no calculator answers: checks the ports, the\n"
     "right to open them, programs that hold them, then\n"
     "asks the line at each speed; a fix for each problem;\n"
     "exit status 0 when a calculator answered"},
    {"version", "", 0, 0, {}, PrintVersion, "print the calculator's version text"},
    {"mem", "", 0, 0, {}, PrintFreeMemory, "print the calculator's free memory"},
    {"ls", "[--json] [DIR]", 0, 1, kLsOptions, ListDirectory,
     "list DIR: name, size in bytes, dir|prog|obj (tab-separated)", nullptr, "c"},
    {"get", "NAME... [-d DEST]", 1, kMany, kGetOptions, CopyFromCalculator,
     "copy objects ([DIR/]NAME) into a PC folder, each\n"
     "under its name; a last word that is an existing\n"
     "PC folder counts as -d DEST",
     CheckGetWords, "c", CheckGetFiles},
    {"put", "FILE... [-d DIR]", 1, kMany, kPutOptions, CopyToCalculator,
     "copy PC files to DIR, each under its file name;\n"
     "refused when a name is in DIR already or is no\n"
     "name the calculator can store under",
     CheckPutWords, "p", CheckPutFiles},
    {"rm", "[-r] [DIR/]NAME...", 1, kMany, kRmOptions, RemoveObjects,
     "delete objects and empty directories", nullptr, "c"},
    {"mv",
     "[DIR/]OLD NEW",
     2,
     2,
     {},
     RenameObject,
     "rename an object; refused when NEW is in DIR already\n"
     "or is no name the calculator can store under",
     nullptr,
     "c-"},
    {"mkdir",
     "[DIR/]NAME",
     1,
     1,
     {},
     MakeCalculatorDirectory,
     "make an empty directory; refused when NAME is in DIR\n"
     "already or is no name the calculator can store under",
     nullptr,
     "c"},
    {"backup", "[DIR] DEST", 1, 2, kBackupOptions, BackUpCalculator,
     "copy every object below DIR (default: the current\n"
     "directory) into the PC folder DEST, a folder per\n"
     "directory, with a manifest; run again, it fetches\n"
     "every object again",
     CheckBackupWords, "cp"},
    {"restore", "SRC [-d DIR]", 1, 1, kRestoreOptions, RestoreBackup,
     "put the backup SRC back: its directories made, every\n"
     "object sent; refused before anything is sent when an\n"
     "object exists or a file does not match the manifest",
     CheckRestoreWords, "p"},
    {"mount", "FOLDER", 1, 1, kMountOptions, MountCalculator,
     "show the calculator's directories as the PC folder\n"
     "FOLDER for every program (Linux): an object is\n"
     "fetched when it is first opened, a file written is\n"
     "sent when it is closed; returns once FOLDER is ready",
     nullptr, "p"},
    {"unmount",
     "FOLDER",
     1,
     1,
     {},
     UnmountCalculator,
     "end the mount at FOLDER and wait until its server\n"
     "has let go of the line (fusermount3 -u ends it too)",
     nullptr,
     "p"},
    {"shell",
     "",
     0,
     0,
     {},
     RunShell,
     "a prompt for these commands and those below on one\n"
     "connection, with line editing, history and Tab"},
};

// A batch and the shell run the commands above and these; paths without a leading "/" start
// at the current directory.
constexpr Command kSessionCommands[] = {
    {"cd",
     "[DIR]",
     0,
     1,
     {},
     ChangeFolder,
     "make DIR the current calculator directory (default:\nthe top)",
     nullptr,
     "c"},
    {"pwd", "", 0, 0, {}, PrintFolder, "print the current calculator directory"},
    {"lcd",
     "FOLDER",
     1,
     1,
     {},
     ChangeLocalFolder,
     "make FOLDER the current PC folder",
     nullptr,
     "p"},
    {"lpwd", "", 0, 0, {}, PrintLocalFolder, "print the current PC folder"},
    {"lls",
     "[FOLDER]",
     0,
     1,
     {},
     ListLocalFolder,
     "list a PC folder (default: the current one)",
     nullptr,
     "p"},
    {"help",
     "[COMMAND]",
     0,
     1,
     {},
     PrintCommandHelp,
     "show the commands, or one command",
     nullptr,
     "k"},
    {"quit", "", 0, 0, {}, Quit, "end the session (Ctrl+D at the prompt, too)"},
};

}  // namespace

// Returns the whole row even when the alias was typed: for get, "--no-clobber" finds the row named
// "-n", so a caller can go on with the main name.
const CommandOption* Command::FindOption(const std::string& option) const {
    // The alias is tested for null first, since comparing a std::string with a null pointer is
    // undefined.
    for (const CommandOption& o : options)
        if (option == o.name || (o.alias && option == o.alias)) return &o;
    return nullptr;
}

// The span refers to a table that lives as long as the program, so it and pointers to its rows may
// be kept.
std::span<const Command> Commands() {
    return kCommands;
}

std::span<const Command> SessionCommands() {
    return kSessionCommands;
}

// Only an exact name matches. The names passed on the way are collected for the suggestion, so
// outside a session a mistyped word is never answered with a command such as cd that could not run
// there. The main table is searched first and would win if both held the same name.
const Command& FindCommand(const std::string& name, bool inSession) {
    std::vector<std::string> names;
    for (const Command& command : kCommands) {
        if (name == command.name) return command;
        names.push_back(command.name);
    }
    if (inSession) {
        for (const Command& command : kSessionCommands) {
            if (name == command.name) return command;
            names.push_back(command.name);
        }
    }
    // An empty result means there is nothing to suggest. If it is "ls", the message for "lss"
    // reads "Unknown command lss; did you mean ls?".
    const std::string nearest = NearestName(name, names);
    throw UsageError("Unknown command " + name +
                     (nearest.empty() ? "" : "; did you mean " + nearest + "?"));
}

// Both bounds are inclusive: backup, with 1 and 2, refuses no words and three words. Later code
// leans on them, as cli/ClassSet.cpp takes plain[0] for restore and plain.back() for backup
// without looking at the size.
void CheckArguments(const Command& command, const CommandArguments& args) {
    if (args.plain.size() < command.least)
        throw UsageError(std::string("Missing arguments for ") + command.name);
    if (args.plain.size() > command.most)
        throw UsageError(std::string("Too many arguments for ") + command.name);
    // Comes after the counts, so a command's own check can rely on a number of words within its
    // bounds. The row's checkFiles is not called here; whoever runs the command has to do that
    // separately.
    if (command.checkWords) command.checkWords(args);
}
