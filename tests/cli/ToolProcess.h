#pragma once
// The real tethra program in a process of its own, as a script or a terminal runs it.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

struct ToolRun {
    int status = -1;  // the exit status; -1 when a signal ended the tool
    int signal = 0;   // the signal that ended it, if one did
    std::string out, err;
};

class ToolProcess {
  public:
    // Standard output goes to a file; standard error to a file, or with errOnTerminal to a new
    // pseudo-terminal, as when a user watches the tool.
    explicit ToolProcess(std::vector<std::string> args, bool errOnTerminal = false);
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    void Interrupt();  // Ctrl+C: SIGINT to the tool
    void Signal(int signal);
    pid_t Pid() const { return pid_; }
    bool Running();  // false once the tool has ended
    ToolRun Wait();  // until the tool ends, with all it wrote

  private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
    int terminal_ = -1;  // the pseudo-terminal's master, or -1
    std::filesystem::path dir_;
};

// Runs tethra with these arguments to its end.
ToolRun RunTethra(const std::vector<std::string>& args);
