/*
 * Starts other programs with fork and execv and waits for them by polling, so that a test cannot
 * hang on a program that never ends. RunProgram collects both output streams through non-blocking
 * pipes while it watches for the program's end or the deadline. Background leaves a program
 * running and makes sure it is killed and reaped. Eventually repeats a check until it holds or
 * time runs out.
 */
#include "tests/windows/Subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace {

// Splits what arrived on standard error into lines, each stamped with the time its end came.
void TakeErrLines(RunResult& r, std::string& pending, const std::string& chunk) {
    // A line may arrive in several chunks, so the unfinished end waits in pending for the next
    // one. Text after the last newline never becomes a line here; it is only in err.
    pending += chunk;
    for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
        r.errLines.push_back({RunResult::Clock::now(), pending.substr(0, nl)});
        pending.erase(0, nl + 1);
    }
}

}  // namespace

RunResult RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                     std::chrono::seconds timeout) {
    int out[2], err[2];
    // Close-on-exec shuts the original pipe ends in the new program. The copies that dup2 makes as
    // descriptors 1 and 2 do not carry the flag and stay open.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        // The exit status tells the failures apart: 126 when the folder could not be entered, 127
        // when the program could not be started. _exit skips the exit handlers and buffered output
        // copied from the parent.
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // A background server may hold the write ends after the program has ended. A blocking read
    // would then wait for that server once the pipe was empty.
    for (int fd : {out[0], err[0]}) ::fcntl(fd, F_SETFL, O_NONBLOCK);
    RunResult r;
    std::string pending;
    const auto take = [&](int fd, bool isOut) {
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        const std::string chunk(buf, static_cast<std::size_t>(n));
        if (isOut) {
            if (r.out.empty()) r.firstOut = RunResult::Clock::now();
            r.out += chunk;
        } else {
            r.err += chunk;
            TakeErrLines(r, pending, chunk);
        }
        return true;
    };
    // Until the program ends, not until the pipes close: a server it started in the background
    // (wineserver) keeps them open for longer.
    const auto deadline = RunResult::Clock::now() + timeout;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int status = 0;
    for (bool exited = false; !exited;) {
        // WNOHANG gives 0 while the program runs, so the loop goes on reading and a full pipe
        // cannot stall the program.
        exited = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!exited && RunResult::Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            exited = true;
        }
        // After the end, only what is already in the pipes.
        if (::poll(fds, 2, exited ? 0 : 20) <= 0) continue;
        for (pollfd& p : fds) {
            if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP))) continue;
            // While the program runs, one chunk per turn, so that the end and the deadline are
            // checked in between. After the end, read until the pipe is empty, as there is no
            // further turn.
            while (take(p.fd, p.fd == out[0]) && exited) {
            }
            // Every writer has gone and nothing is left to read. poll passes over a negative
            // descriptor; otherwise it would report the hang-up at once on every turn.
            if (p.revents & POLLHUP && !(p.revents & POLLIN)) p.fd = -1;
        }
    }
    ::close(out[0]);
    ::close(err[0]);
    // A program ended by a signal, such as the kill at the deadline, has no exit status and gives
    // -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

Background::Background(const std::vector<std::string>& argv) {
    pid_ = ::fork();
    if (pid_ == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
}

Background::~Background() {
    if (pid_ > 0 && !Ended(std::chrono::seconds(0))) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool Background::Ended(std::chrono::seconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    do {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            // The process has been reaped and its number may be reused, so the destructor must no
            // longer signal it.
            pid_ = -1;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

bool Eventually(const std::function<bool()>& done, std::chrono::seconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // One last check, since the condition may have come true during the final sleep.
    return done();
}
