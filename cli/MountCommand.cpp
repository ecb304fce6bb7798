#include "cli/MountCommand.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "cli/InterruptCatcher.h"
#include "cli/ToolSession.h"
#include "mount/FolderMount.h"
#include "mount/MountTable.h"
#include "platform/PortHolder.h"
#include "session/Error.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace session = kalix::session;
namespace mount = kalix::mount;
using namespace std::chrono_literals;

// Set for the tethra that serves in the background: once the folder is ready it leaves the
// terminal and its reports go to the system log.
constexpr const char* kDetachedVariable = "TETHRA_MOUNT_DETACHED";

// The longest a server takes to let go of the line after its folder went: what a cancelled
// transfer still owes the calculator, with a wide margin.
constexpr auto kLetGoDeadline = 120s;

[[noreturn]] void RefuseFolder(const std::string& text) {
    throw session::Error(session::ErrorKind::PcFile, text, false);
}

// Absolute, without following links: a mount whose server has gone cannot even be looked at.
std::string AbsoluteFolder(const std::string& folder) {
    std::string path = fs::absolute(folder).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string ToolProgram() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) RefuseFolder("Cannot find the tethra program to serve the folder");
    return self.string();
}

// The same tool, serving in the foreground of a process of its own.
std::vector<std::string> ServerWords(const Options& o, const std::string& folder,
                                     const CommandArguments& args) {
    std::vector<std::string> words = {"tethra", "-p", session::ShownPort(o.port), "-s",
                                      std::to_string(kalix::session::BitsPerSecond(o.speed))};
    if (o.verbose) words.push_back("-v");
    if (o.demo) words.push_back("--demo");
    words.insert(words.end(), {"mount", folder, "--foreground"});
    for (const char* option : {"--read-only", "--verify"})
        if (args.Has(option)) words.push_back(option);
    return words;
}

// Starts the server and returns once it says the folder is ready, or with its status when it
// ended before: its own failure reached standard error already.
int MountInBackground(ToolSession& tool, const std::string& folder, const CommandArguments& args) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        RefuseFolder(std::string("A pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own: the terminal's Ctrl+C and hang-up are no longer its business.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::vector<std::string> words = ServerWords(tool.ToolOptions(), folder, args);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** v = environ; *v; ++v) variables.emplace_back(*v);
    variables.push_back(std::string(kDetachedVariable) + "=1");
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const std::string program = ToolProgram();
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ready[1]);
    if (spawned != 0) {
        ::close(ready[0]);
        RefuseFolder(std::string("Cannot start the server: ") + std::strerror(spawned));
    }
    std::string said;
    char c = 0;
    while (said.find('\n') == std::string::npos) {
        const ssize_t n = ::read(ready[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        said += c;
    }
    ::close(ready[0]);
    if (!said.empty()) {
        if (tool.ToolOptions().verbose) tool.Out() << said << std::flush;
        return 0;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Reports of the server: to standard error while it has a terminal, then to the system log.
class MountLog {
  public:
    explicit MountLog(std::ostream& err) : err_(err) {}
    void operator()(const std::string& text) {
        std::lock_guard lock(mutex_);
        if (detached_)
            ::syslog(LOG_ERR, "%s", text.c_str());
        else
            err_ << ToolMessage(text) << '\n' << std::flush;
    }
    void Detach() {
        std::lock_guard lock(mutex_);
        ::openlog("tethra", LOG_PID, LOG_USER);
        const int nowhere = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(nowhere, fd);
        if (nowhere > STDERR_FILENO) ::close(nowhere);
        detached_ = true;
    }

  private:
    std::mutex mutex_;
    std::ostream& err_;
    bool detached_ = false;
};

// Serves until the folder is unmounted, or Ctrl+C, SIGTERM or SIGHUP come: those cancel what
// runs on the line (a transfer ends as its Cancel ends it) and unmount.
int Serve(ToolSession& tool, const std::string& folder, const CommandArguments& args) {
    const bool detached = std::getenv(kDetachedVariable) != nullptr;
    ::unsetenv(kDetachedVariable);
    tool.OpenLine();
    CliContext& ctx = tool.Context();
    MountLog log(tool.Err());
    mount::MountOptions options;
    options.readOnly = args.Has("--read-only");
    options.verify = args.Has("--verify");
    options.log = [&log](const std::string& text) { log(text); };
    std::atomic<bool> ended{false};
    mount::FolderMount mount(tool.Session(), folder, ctx.connection.port, options, [&] {
        ended = true;
        ctx.queue.Post([] {});
    });
    tool.Out() << "The calculator is at " << folder << "; 'tethra unmount " << folder << "' ends it"
               << std::endl;
    if (detached) log.Detach();
    ctx.queue.RunUntil([&] { return ended.load(); },
                       [&] {
                           if (InterruptCatcher::Interrupted()) mount.Stop();
                       });
    mount.Join();
    return 0;
}

std::optional<pid_t> ServerOf(const mount::MountRecord& record) {
    const std::string port = record.source.substr(std::strlen(mount::kSourcePrefix));
    const std::optional<platform::PortHolder> holder = platform::FindPortHolder(port);
    if (!holder || holder->name != "tethra") return std::nullopt;
    return static_cast<pid_t>(std::stol(holder->pid));
}

// fusermount3 -u, and its status; its own words go only where `quiet` does not send them away.
int RunFusermount(const std::vector<std::string>& words, bool quiet) {
    std::vector<std::string> all = {"fusermount3"};
    all.insert(all.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& word : all) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "fusermount3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        RefuseFolder(std::string("Cannot run fusermount3: ") + std::strerror(spawned));
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Until the process ends, which its descriptor says, or the deadline passes.
bool AwaitEnd(pid_t pid, std::chrono::milliseconds deadline) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return errno == ESRCH;
    pollfd p{fd, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&p, 1, static_cast<int>(deadline.count()));
    } while (ready < 0 && errno == EINTR);
    ::close(fd);
    return ready > 0;
}

}  // namespace

int MountCalculator(ToolSession& tool, const CommandArguments& args) {
    const std::string folder = AbsoluteFolder(args.plain.at(0));
    std::error_code error;
    if (!fs::is_directory(folder, error)) RefuseFolder(args.plain[0] + " is no folder");
    if (mount::MountAt(folder)) RefuseFolder(folder + " has something mounted already");
    if (!args.Has("--foreground")) return MountInBackground(tool, folder, args);
    return Serve(tool, folder, args);
}

int UnmountCalculator(const CommandArguments& args, std::ostream& out) {
    const std::string folder = AbsoluteFolder(args.plain.at(0));
    const std::optional<mount::MountRecord> record = mount::MountAt(folder);
    if (!record || record->type != mount::kFileSystemType ||
        !record->source.starts_with(mount::kSourcePrefix))
        RefuseFolder(folder + " is no calculator folder of tethra");
    const std::optional<pid_t> server = ServerOf(*record);
    if (RunFusermount({"-u", folder}, true) != 0 && mount::MountAt(folder)) {
        // Programs still hold files there: the folder goes now, the server when they close them.
        if (RunFusermount({"-u", "-z", folder}, false) != 0)
            RefuseFolder("Cannot unmount " + folder);
        out << folder
            << " is let go; its server ends once the programs that hold files there "
               "close them\n";
        return 0;
    }
    // The line is free once the server has ended, so that the next command finds it so.
    if (server && !AwaitEnd(*server, kLetGoDeadline))
        RefuseFolder("The server of " + folder + " (process " + std::to_string(*server) +
                     ") has not let go of the line");
    return 0;
}
