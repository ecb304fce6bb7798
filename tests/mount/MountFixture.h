#pragma once
// The virtual calculator mounted by a real `tethra mount --foreground` in a process of its own,
// and the programs a user runs on the folder.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sim/VirtualCalculator.h"
#include "tests/cli/ToolProcess.h"

// What a shell command wrote (standard output and error together) and its exit status.
struct ShellRun {
    int status = -1;
    std::string output;
};
// Runs `command` with /bin/sh, where $M names `dir`.
ShellRun Shell(const std::string& command, const std::filesystem::path& dir = {});

// A folder of its own under the system's temporary folder, removed at the end.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

class MountedCalculator {
  public:
    // Mounts and waits (with a generous deadline) until the folder is in the mount table.
    explicit MountedCalculator(sim::VirtualCalculator& calc, std::vector<std::string> options = {});
    // Unmounts if it is still mounted, and waits for the server's end.
    ~MountedCalculator();
    const std::filesystem::path& Dir() const { return folder_.Path(); }
    ToolProcess& Server() { return *server_; }
    // Waits until the server has ended, with all it wrote.
    ToolRun End();

  private:
    TempFolder folder_;
    std::unique_ptr<ToolProcess> server_;
    bool ended_ = false;
    ToolRun run_;
};

// An object's bytes as a PC file holds them: the head, then `size` - 9 bytes that do not end in
// 0x00 (which the virtual calculator would take for fill).
std::string ObjectBytes(std::size_t size, char seed);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
