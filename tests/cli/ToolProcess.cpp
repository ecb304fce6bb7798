/*
 * Runs the tethra binary in a child process, so that a test can signal it while it works and read
 * its output and exit status afterwards. The constructor makes a temporary directory for the
 * output files and forks; Wait collects the output and reaps the child. Once Running or Wait has
 * reaped it, ended_ keeps the other calls from waiting for the same process again. The destructor
 * kills a child not yet reaped and removes the directory, so results have to be taken before then.
 */
#include "tests/cli/ToolProcess.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "tests/common/TestFiles.h"

namespace fs = std::filesystem;

ToolProcess::ToolProcess(std::vector<std::string> args, bool errOnTerminal) {
    char name[] = "/tmp/tethra-process-XXXXXX";
    if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
    dir_ = name;
    int slave = -1;
    if (errOnTerminal && ::openpty(&terminal_, &slave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty");
    args.insert(args.begin(), "tethra");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        const int out = ::open((dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err =
            slave >= 0 ? slave : ::open((dir_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(TETHRA_BINARY, argv.data());
        ::_exit(127);
    }
    // The parent's copy has to go: while it is open the terminal still has a possible writer, and
    // the read loop in Wait would not end with the tool.
    if (slave >= 0) ::close(slave);
}

ToolProcess::~ToolProcess() {
    if (pid_ > 0 && !ended_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (terminal_ >= 0) ::close(terminal_);
    fs::remove_all(dir_);
}

void ToolProcess::Interrupt() {
    Signal(SIGINT);
}

void ToolProcess::Signal(int signal) {
    ::kill(pid_, signal);
}

bool ToolProcess::Running() {
    if (!ended_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return !ended_;
}

ToolRun ToolProcess::Wait() {
    ToolRun run;
    // Drained before waiting for the exit, since a tool that has filled the terminal's buffer
    // blocks in its write and would not end.
    if (terminal_ >= 0) {
        // The terminal reports an error once the tool, its last writer, has closed it.
        char buffer[512];
        for (;;) {
            const ssize_t n = ::read(terminal_, buffer, sizeof buffer);
            if (n > 0) {
                run.err.append(buffer, static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
    }
    if (!ended_) ::waitpid(pid_, &status_, 0);
    ended_ = true;
    run.status = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    run.signal = WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
    run.out = ReadFile(dir_ / "out");
    if (terminal_ < 0) run.err = ReadFile(dir_ / "err");
    return run;
}

ToolRun RunTethra(const std::vector<std::string>& args) {
    return ToolProcess(args).Wait();
}
