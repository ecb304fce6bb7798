#include "tests/windows/WinePrefix.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "support/Utils.h"

namespace {
const std::string kWineServer = "/usr/lib/wine/wineserver";
}  // namespace

namespace fs = std::filesystem;

std::filesystem::path NewFolder(const std::string& prefix) {
    std::string name = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp");
    return name;
}

std::string Lines(const std::string& text) {
    return ReplaceAll(text, "\r\n", "\n");
}

WinePrefix::WinePrefix() : dir_(NewFolder("tethra-wine")) {
    ::setenv("WINEPREFIX", dir_.c_str(), 1);
    ::setenv("WINEDEBUG", "-all", 1);
    ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);  // no Mono or Gecko prompts
    const RunResult boot = RunProgram({kWine, "wineboot", "-i"}, dir_, std::chrono::seconds(300));
    if (boot.status != 0) throw std::runtime_error("wineboot failed: " + boot.err);
    // One server for every run of the tool: the boot's own ends first, so that the persistent
    // one is not a request to a server on its way out. Without it each run started a server of
    // its own while the last one's was ending, and a run now and then hung there.
    RunProgram({kWineServer, "-w"}, dir_);
    RunProgram({kWineServer, "-p"}, dir_);
}

WinePrefix::~WinePrefix() {
    RunProgram({kWineServer, "-k"}, dir_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void WinePrefix::LinkPort(const std::string& terminal, const std::string& port) const {
    std::string name = port;
    std::ranges::transform(name, name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const fs::path link = dir_ / "dosdevices" / name;
    std::error_code ec;
    fs::remove(link, ec);
    fs::create_symlink(terminal, link);
}

RunResult WinePrefix::Tool(const std::vector<std::string>& args, const fs::path& folder) const {
    std::vector<std::string> argv = {kWine, TETHRA_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, folder);
}

WinePrefix& SharedPrefix() {
    static WinePrefix prefix;
    return prefix;
}

RunResult LinuxTool(const std::vector<std::string>& args, const fs::path& folder) {
    std::vector<std::string> argv = {TETHRA_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, folder);
}
