/*
 * Drives the tethra tool against simulated calculators and checks its exit status, standard output
 * and standard error, often to the exact byte. The in-process tests pass their arguments to
 * RunTool with string streams and, where a calculator is needed, give its terminal path to -p. Two
 * tests start the built program instead, one to run it as a user without rights to a port, the
 * other to join two processes over a terminal. Throughout, 0 means success, 1 a failure at the
 * port or calculator, and 2 a wrong command line.
 */
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <sstream>

#include "cli/Tool.h"
#include "link/Line.h"
#include "sim/VirtualCalculator.h"

namespace {

struct Result {
    int status;
    std::string out, err;
};

// The arguments leave out the program's name, so the first one is already an option or a command.
Result Tethra(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = RunTool(args, out, err);
    return {status, out.str(), err.str()};
}

sim::Entry Dir(const std::string& name) {
    return {name, true, sim::kDirectoryType, "", {}};
}
// The byte count is the length of the stored contents, filled with 'k'. A listing shows 9 fewer:
// 30 stored bytes are listed as 21, and 2057 as 2048.
sim::Entry Obj(const std::string& name, unsigned type, std::size_t bytes) {
    return {name, false, type, std::string(bytes, 'k'), {}};
}

// A calculator with a small known tree: HOME holds GAMES and a string; GAMES/CHESS holds a
// program and a code object.
struct KnownCalculator : ::testing::Test {
    // Without the simulator's own starting entries, the listings hold just what the constructor
    // puts in and can be compared whole.
    sim::VirtualCalculator calc{sim::Options{.seed = false}};
    KnownCalculator() {
        // The order of these calls decides the order of the listings: Notes goes in after GAMES
        // and engine after KNIGHT, so each is expected first.
        calc.Put("", Dir("GAMES"));
        calc.Put("", Obj("Notes", sim::kStringType, 30));
        calc.Put("GAMES", Dir("CHESS"));
        calc.Put("GAMES/CHESS", Obj("KNIGHT", sim::kProgramType, 109));
        calc.Put("GAMES/CHESS", Obj("engine", sim::kCodeType, 2057));
    }
    std::string Port() const { return calc.TerminalPath(); }
};

}  // namespace

TEST_F(KnownCalculator, LsPrintsNameSizeAndKindInTheCalculatorsOrder) {
    Result top = Tethra({"-p", Port(), "ls"});
    EXPECT_EQ(top.status, 0) << top.err;
    // The calculator lists the newest entry first.
    EXPECT_EQ(top.out, "Notes\t21\tobj\nGAMES\t0\tdir\n");

    // The leading slash is optional in a path. Program and code objects both show as prog, while
    // the string above shows as obj.
    Result nested = Tethra({"-p", Port(), "-s", "4800", "ls", "/GAMES/CHESS"});
    EXPECT_EQ(nested.status, 0) << nested.err;
    EXPECT_EQ(nested.out, "engine\t2048\tprog\nKNIGHT\t100\tprog\n");
    // The tool leaves the calculator in the folder it listed, which shows that the change of
    // directory really took place there.
    EXPECT_EQ(calc.CurrentDirectory(), "GAMES/CHESS");
}

// Three ways to miss: a name absent from an existing folder, a name that belongs to an object, and
// a name in the wrong case. The empty output is what proves that no other folder's listing was
// shown instead.
TEST_F(KnownCalculator, AMissingDirectoryIsAnErrorNeverAnotherListing) {
    struct Case {
        const char *dir, *error;
    } cases[] = {
        {"GAMES/NOPE", "tethra: No directory /GAMES/NOPE on the calculator\n"},
        {"Notes", "tethra: /Notes on the calculator is not a directory\n"},
        {"games", "tethra: No directory /games on the calculator\n"},  // names keep their case
    };
    for (const Case& c : cases) {
        Result r = Tethra({"-p", Port(), "ls", c.dir});
        EXPECT_EQ(r.status, 1) << c.dir;
        EXPECT_EQ(r.out, "") << c.dir;
        EXPECT_EQ(r.err, c.error);
    }
}

TEST_F(KnownCalculator, VerboseShowsTheStatusTextsInOrder) {
    // Progress texts go to standard error, so -v leaves standard output fit for a script.
    Result r = Tethra({"-v", "-p", Port(), "mem"});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.out.empty());
    EXPECT_EQ(r.err, "Opening Comm " + Port() + "\nDevice connected on " + Port() + "\n");

    // Listing GAMES first goes to the root and lists it, then enters GAMES and lists that, hence
    // two pairs of lines. A single change straight to GAMES would break this expectation.
    r = Tethra({"-p", Port(), "-v", "ls", "GAMES"});
    EXPECT_EQ(r.err, "Opening Comm " + Port() + "\nDevice connected on " + Port() +
                         "\nChange current dir to \\\nGet list of files from device\n"
                         "Change current dir to \\GAMES\\\nGet list of files from device\n");
}

// The calculator's texts are Latin-1 bytes; the terminal shows UTF-8.
TEST(Tethra, TheVersionTextIsShownInUtf8) {
    // The space after \xA9 ends the hex escape. The calculator sends that sign as the one byte A9;
    // the tool must print the two bytes C2 A9.
    sim::VirtualCalculator calc{sim::Options{.version = "Kalix \xA9 2.1", .seed = false}};
    Result r = Tethra({"-p", calc.TerminalPath(), "version"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Kalix \u00A9 2.1\n");
}

TEST(Tethra, VersionAndDemo) {
    Result r = Tethra({"--demo", "version"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The expected text comes from the simulator's default options, so a changed default version
    // does not break the test.
    EXPECT_EQ(r.out, sim::Options{}.version + "\n");
}

// Status 2 sets these apart from a port or calculator failure, which gives 1. Only the prefix of
// the message is checked here.
TEST(Tethra, UsageErrorsExitTwoBeforeAnythingIsOpened) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"-s", "300", "ls"},
        {"-p"},
        {"--bogus", "ls"},
        {"ls", "A", "B"},
        {"version", "extra"},
        {"mv", "only-one"},
        {"put", "-d"},
    };
    for (const auto& args : cases) {
        Result r = Tethra(args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_NE(r.err.find("tethra: "), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
    Result help = Tethra({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("ls [--json] [DIR]"), std::string::npos);
}

// Every command checks the count of its plain arguments before anything is opened; put's
// "-d DIR" is no file to send.
TEST(Tethra, EachCommandChecksItsArguments) {
    // Each error is the middle of the full message. An empty name after -n counts as a missing
    // one, and an unknown command is reported as such even when further arguments follow it.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"ports", "x"}, "Too many arguments for ports"},
        {{"version", "x"}, "Too many arguments for version"},
        {{"mem", "x"}, "Too many arguments for mem"},
        {{"ls", "A", "B"}, "Too many arguments for ls"},
        {{"get"}, "Missing arguments for get"},
        {{"get", "A", "B", "-o", "F"}, "Only one NAME goes with -o FILE"},
        {{"put"}, "Missing arguments for put"},
        {{"put", "-d", "GAMES"}, "Missing arguments for put"},
        {{"put", "FILE", "-d"}, "Option -d needs a directory"},
        {{"put", "A", "B", "-n", "NAME"}, "Only one FILE goes with -n NAME"},
        {{"put", "A", "-n", ""}, "Option -n needs a name"},
        {{"put", "A", "--name"}, "Option --name needs a name"},
        {{"put", "A", "--replace=yes"}, "Option --replace takes no value"},
        {{"rm"}, "Missing arguments for rm"},
        {{"mv", "OLD"}, "Missing arguments for mv"},
        {{"mv", "OLD", "NEW", "MORE"}, "Too many arguments for mv"},
        {{"-v", "frobnicate", "x"}, "Unknown command frobnicate"},
        {{"-s", "300", "ls"}, "Unknown speed 300 (9600, 4800, 2400 or 1200)"},
    };
    for (const auto& c : cases) {
        Result r = Tethra(c.args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(c.args);
        EXPECT_EQ(r.err, "tethra: " + c.error + "\nTry 'tethra --help'.\n");
        EXPECT_EQ(r.out, "");
    }
}

// The help's command list: every command it names is one the tool takes, and each summary,
// with its further lines, starts in one column.
TEST(Tethra, HelpListsTheCommandsItTakesInOneColumn) {
    Result help = Tethra({"--help"});
    ASSERT_EQ(help.status, 0);
    const auto begin = help.out.find("Commands:\n");
    ASSERT_NE(begin, std::string::npos);
    // 10 is the length of the heading with its line feed, so reading starts at the first command.
    // The first empty line ends the list.
    std::istringstream lines(help.out.substr(begin + 10));
    std::vector<std::string> named;
    for (std::string line; std::getline(lines, line) && !line.empty();) {
        constexpr std::size_t kColumn = 28;
        // The line must reach past column 28, counted from 0, before the checks below index into
        // it.
        ASSERT_GT(line.size(), kColumn) << line;
        EXPECT_EQ(line.substr(kColumn - 2, 2), "  ") << line;
        EXPECT_NE(line[kColumn], ' ') << line;
        if (line.find_first_not_of(' ') == kColumn) continue;  // a summary's further line
        // Names start at column 2. In "  ls [--json]" the next space is at 4, so the length is 4 -
        // 2 = 2.
        const std::string name = line.substr(2, line.find(' ', 2) - 2);
        named.push_back(name);
        // A port that is not there: whatever the command does, nothing is opened. The shell
        // would wait for a line typed at this test's terminal.
        if (name == "shell") continue;
        // Commands that need arguments fail here, so the status is not checked, only that the name
        // is known.
        const Result r = Tethra({"-p", "/dev/tethra-missing", name});
        EXPECT_EQ(r.err.find("Unknown command"), std::string::npos) << r.err;
    }
    EXPECT_EQ(named, (std::vector<std::string>{"ports", "doctor", "version", "mem", "ls", "get",
                                               "put", "rm", "mv", "mkdir", "backup", "restore",
                                               "mount", "unmount", "shell"}));
}

// ports needs no calculator: the port named with -p is never opened.
TEST(Tethra, PortsListsThePortsWithoutOpeningOne) {
    Result r = Tethra({"-p", "/dev/tethra-missing", "ports"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string ports;
    // The expected list is read from the machine running the test, so it may be empty.
    for (const kalix::TPortRecord& port : kalix::ListCommPorts()) ports += port.path + "\n";
    EXPECT_EQ(r.out, ports);
}

// The one hint that fixes a port this user may not open. Root may open anything, so the tool
// runs as an ordinary user there.
TEST(Tethra, APortTheUserMayNotOpenGetsTheDialoutHint) {
    char dir[] = "/tmp/tethra-access-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    // mkdtemp gives the folder to its owner alone. Other users need the execute bit to reach the
    // port inside it, or they would be stopped at the folder.
    ASSERT_EQ(::chmod(dir, 0711), 0);
    const std::string port = std::string(dir) + "/ttyLocked";
    // Mode 0 denies later opens even to the owner, though this descriptor is still granted because
    // the call creates the file.
    const int fd = ::open(port.c_str(), O_CREAT | O_WRONLY, 0);
    ASSERT_GE(fd, 0);
    ::close(fd);

    int errPipe[2];
    ASSERT_EQ(::pipe(errPipe), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(errPipe[1], STDERR_FILENO);
        ::close(errPipe[0]);
        // Groups go first and the user last, since a process that has given up root can no longer
        // change its groups. A failure exits with 126, which the status check below rejects.
        const gid_t nobody = 65534;
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(126);
        ::execl(TETHRA_BINARY, "tethra", "-p", port.c_str(), "version",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(errPipe[1]);
    std::string err;
    char buffer[256];
    // Reading ends only once every write end is closed, which is why the parent closes its own
    // first. Draining the pipe before waiting keeps the child from blocking on a full one.
    for (ssize_t n; (n = ::read(errPipe[0], buffer, sizeof buffer)) > 0;)
        err.append(buffer, static_cast<std::size_t>(n));
    ::close(errPipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::unlink(port.c_str());
    ::rmdir(dir);

    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(err, "tethra: You may not use " + port +
                       ": join the dialout group (sudo usermod -aG dialout $USER), then log in "
                       "again.\n");
}

TEST(Tethra, APortThatCannotBeOpenedPrintsTheExactErrorAndExitsOne) {
    Result r = Tethra({"-p", "/dev/tethra-missing", "version"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tethra: There is no port /dev/tethra-missing\n");
}

TEST(Tethra, TheProgramsTalkOverARealTerminal) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t simPid = ::fork();
    ASSERT_GE(simPid, 0);
    if (simPid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::execl(TETHRA_SIM_BINARY, "tethra-sim", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    FILE* simOut = ::fdopen(pipeFds[0], "r");
    char line[256] = {};
    // The simulator prints its terminal path as its first line, so this read also waits until
    // there is a terminal to open.
    ASSERT_NE(std::fgets(line, sizeof line, simOut), nullptr);
    std::string path(line);
    // For "/dev/pts/3\n" the last character kept is at 9, so erasing starts at 10.
    path.erase(path.find_last_not_of("\r\n") + 1);
    EXPECT_EQ(path.rfind("/dev/", 0), 0u) << path;

    // Standard error is merged in so that a failure message shows the tool's own complaint.
    const std::string command = std::string(TETHRA_BINARY) + " -p " + path + " ls GAMES 2>&1";
    FILE* tool = ::popen(command.c_str(), "r");
    std::string output;
    for (char buf[256]; std::fgets(buf, sizeof buf, tool);) output += buf;
    // pclose returns the wait status, which is 0 only for a normal exit with status 0.
    EXPECT_EQ(::pclose(tool), 0) << output;
    EXPECT_NE(output.find("\tdir\n"), std::string::npos) << output;  // the seeded nested dir

    ::kill(simPid, SIGTERM);
    // The simulator is stopped by the signal, so its status is collected but not checked.
    int status = 0;
    ::waitpid(simPid, &status, 0);
    std::fclose(simOut);
}
