// tethra doctor as a user runs it: the real program on real terminals, as another user through
// runuser, against tethra-sim in a process of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/common/PtyPeer.h"
#include "tests/common/TestFiles.h"

namespace {

namespace fs = std::filesystem;

// Runs the built tethra program's doctor command through a shell and checks exit status, text and
// JSON for four states of a terminal: closed to the user, answering, held by another process, and
// silent. Doctor builds the command line, Shell runs it, and the tests search the Output it
// returns. SimProcess supplies a line that answers, while PtyPeer supplies one that stays silent
// and can show whether doctor sent anything. The tests compare whole phrases of the report, so a
// change to doctor's wording has to be made here too.
struct Output {
    int status;
    std::string out, err;
};

// A shell command with its standard output and error kept apart.
Output Shell(const std::string& command) {
    char name[] = "/tmp/tethra-doctor-XXXXXX";
    if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
    const fs::path dir = name;
    // The redirections bind to the last simple command only: with "a; b" just b's output would be
    // captured. This shell opens both files itself, so a command that switches user needs no
    // access to the private directory.
    const std::string full =
        command + " >" + (dir / "out").string() + " 2>" + (dir / "err").string();
    const int status = std::system(full.c_str());
    // std::system gives a wait status, not an exit code: on Linux an exit with 2 arrives as 512
    // and is unpacked to 2 here. -1 lies outside 0 to 255, so it can't be mistaken for a real exit
    // status.
    Output o{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir / "out"),
             ReadFile(dir / "err")};
    fs::remove_all(dir);
    return o;
}

// The arguments reach the shell unquoted, so they must hold no spaces or shell characters beyond
// those meant for it.
std::string Doctor(const std::string& args) {
    return std::string(TETHRA_BINARY) + " doctor " + args;
}

// tethra-sim in a process of its own, as a user starts it; its terminal is the line.
class SimProcess {
  public:
    // Returns only once the simulator has printed its terminal's path, so a test can use Path()
    // straight away.
    SimProcess() {
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::execl(TETHRA_SIM_BINARY, "tethra-sim", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        stdout_ = ::fdopen(out[0], "r");
        char line[256] = {};
        // The parent has closed its copy of the write end, so a child that exits without printing
        // gives end of file here instead of an endless wait.
        if (!std::fgets(line, sizeof line, stdout_)) throw std::runtime_error("no terminal");
        path_ = line;
        // "/dev/pts/5\n" becomes "/dev/pts/5". A line of nothing but line ends becomes empty,
        // because npos + 1 is 0.
        path_.erase(path_.find_last_not_of("\r\n") + 1);
    }
    ~SimProcess() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        // Closed after the child has been reaped, so it never writes to a pipe without a reader.
        // This also closes the descriptor that fdopen took over.
        std::fclose(stdout_);
    }
    // A copy would signal the same process and close the same stream a second time.
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;
    const std::string& Path() const { return path_; }

  private:
    pid_t pid_ = -1;
    FILE* stdout_ = nullptr;
    std::string path_;
};

bool CanBecomeNobody() {
    return ::geteuid() == 0 && Shell("command -v runuser").status == 0;
}

}  // namespace

TEST(Doctor, ARootOnlyTerminalTellsNobodyWhyAndHowToFixIt) {
    if (!CanBecomeNobody()) GTEST_SKIP() << "needs root and runuser";
    PtyPeer far;
    ASSERT_EQ(::chown(far.Path().c_str(), 0, 0), 0);
    // With owner and group both root, mode 0600 leaves nobody no way in, and it is the rw-------
    // expected in the text below.
    ASSERT_EQ(::chmod(far.Path().c_str(), 0600), 0);
    const Output o = Shell("runuser -u nobody -- " + Doctor("-p " + far.Path()));
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    EXPECT_NE(o.out.find("FAILED   nobody may not open " + far.Path() +
                         ": it belongs to root (group root) with mode rw-------, which lets no "
                         "one else use it.\n"
                         "         Fix: Let a group use it and join that group: sudo chgrp "
                         "dialout " +
                         far.Path() + "; sudo chmod 660 " + far.Path() +
                         "; sudo usermod -aG dialout nobody, then log in again.\n"),
              std::string::npos)
        << o.out;
    // Nothing was sent: the line was not asked.
    EXPECT_TRUE(far.AllReceived().empty());
    EXPECT_EQ(o.err, "");
}

TEST(Doctor, TheVirtualCalculatorAnswersWithItsVersion) {
    SimProcess sim;
    const Output o = Shell(Doctor("-p " + sim.Path()));
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_NE(o.out.find("ok       A calculator answered on " + sim.Path() +
                         " at 9600 bit/s: Kalix XModem server 2.1\n"),
              std::string::npos)
        << o.out;
    // tethra-sim holds its own terminal: the far end is no rival holder.
    EXPECT_EQ(o.out.find("FAILED"), std::string::npos) << o.out;

    const Output json = Shell(Doctor("-p " + sim.Path() + " --json"));
    EXPECT_EQ(json.status, 0) << json.out << json.err;
    const nlohmann::json report = nlohmann::json::parse(json.out);
    EXPECT_EQ(report["calculator"]["port"], sim.Path());
    EXPECT_EQ(report["calculator"]["speed"], 9600);
    EXPECT_EQ(report["calculator"]["version"], "Kalix XModem server 2.1");
    ASSERT_FALSE(report["findings"].empty());
    // back() needs a non-empty array, hence the ASSERT before it. The line check is expected as
    // the last finding.
    const nlohmann::json& line = report["findings"].back();
    EXPECT_EQ(line["check"], "line");
    EXPECT_EQ(line["verdict"], "ok");
    EXPECT_TRUE(line["fix"].is_null());
}

TEST(Doctor, APortHeldByAnotherProgramNamesIt) {
    PtyPeer far;
    // sleep with the port as its input, as a terminal program holds one.
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = ::open(far.Path().c_str(), O_RDONLY | O_NOCTTY);
        if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0) ::_exit(127);
        // Not the test's end of the terminal: who holds that serves the port.
        for (int other = 3; other < 1024; ++other) ::close(other);
        ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The child's descriptor 0 is first the test's own input, then the port, and its name changes
    // only at exec. Both are awaited, for up to 500 times 10 ms, or doctor could run too early and
    // name the test program as the holder.
    const fs::path input = "/proc/" + std::to_string(holder) + "/fd/0";
    for (int i = 0; i < 500; ++i) {
        std::error_code ec;
        if (fs::read_symlink(input, ec) == far.Path() &&
            ReadFile(input.parent_path().parent_path() / "comm") == "sleep\n")
            break;
        ::usleep(10000);
    }
    // The holder must live through this run, which its 30 seconds of sleep allow for. It is ended
    // before the checks, which need only the saved output.
    const Output o = Shell(Doctor("-p " + far.Path()));
    ::kill(holder, SIGTERM);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    EXPECT_NE(o.out.find("FAILED   " + far.Path() + " is open in sleep (process " +
                         std::to_string(holder) + ")"),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("Fix: Close sleep, or end it: kill " + std::to_string(holder)),
              std::string::npos)
        << o.out;
    // The line is not asked while another program reads it.
    EXPECT_TRUE(far.AllReceived().empty());
}

TEST(Doctor, ALineWithoutACalculatorSaysToStartTheXModemServer) {
    PtyPeer silent;
    const Output o = Shell(Doctor("-v -p " + silent.Path()));
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    // 1200 is the last speed listed, so finding it in the -v output below shows that the earlier
    // speeds going unanswered did not end the search.
    EXPECT_NE(o.out.find("FAILED   " + silent.Path() +
                         " opens, but no calculator answered the version query at 9600, 4800, "
                         "2400 or 1200 bit/s.\n         Fix: Start the calculator's XModem "
                         "server (RShift RightArrow)"),
              std::string::npos)
        << o.out;
    // -v names each speed as it is asked.
    EXPECT_NE(o.err.find("Asking " + silent.Path() + " at 1200 bit/s"), std::string::npos) << o.err;
}
