#pragma once
// Running tethra.exe under Wine in a prefix of its own, beside the Linux build.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/windows/Subprocess.h"

inline const std::string kWine = "/usr/lib/wine/wine64";
inline const std::string kPort = "COM9";

std::filesystem::path NewFolder(const std::string& prefix);

// Text with Windows line ends read as lines.
std::string Lines(const std::string& text);

// A Wine prefix of its own in a temporary folder, with one server kept running for all runs.
class WinePrefix {
  public:
    WinePrefix();
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    // Points the COM port at a terminal; Wine resolves the link at each open.
    void LinkPort(const std::string& terminal, const std::string& port = kPort) const;
    RunResult Tool(const std::vector<std::string>& args, const std::filesystem::path& folder) const;

  private:
    std::filesystem::path dir_;
};

// The one prefix of a test program, made at its first use and removed at exit: making one
// takes seconds.
WinePrefix& SharedPrefix();

RunResult LinuxTool(const std::vector<std::string>& args, const std::filesystem::path& folder);
