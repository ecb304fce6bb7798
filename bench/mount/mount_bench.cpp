// The mount against the tool, on the virtual calculator paced at 9600 bit/s:
//   - a second ls -lR of the demo tree: the bytes it sends on the line (0: the listings are
//     the session's);
//   - cp of a 60 KiB object out of the mount against tethra get of it;
//   - cp of a 60 KiB file into the mount against tethra put of it.
// Each is what the user waits for, a whole command; the tool's commands open the line and greet
// the calculator, the mount has done that once before.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "mount/MountTable.h"
#include "sim/VirtualCalculator.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kObjectBytes = 60 * 1024;

double Run(const std::string& command) {
    const Clock::time_point start = Clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// An object's bytes: the head, then bytes that never end in 0x00.
std::string Object(char seed) {
    std::string bytes = "KALIXOB1";
    bytes.resize(kObjectBytes);
    for (std::size_t i = 8; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 13 + static_cast<unsigned char>(seed)) % 251 + 1);
    return bytes;
}

}  // namespace

int main() {
    sim::Options options;
    options.bitRate = 9600;
    sim::VirtualCalculator calc(options);
    calc.Put("", {"Big", false, sim::kProgramType, Object('b'), {}});
    char name[] = "/tmp/tethra-mount-bench-XXXXXX";
    if (!::mkdtemp(name)) return 1;
    const fs::path pc = name;
    const fs::path dir = pc / "calc";
    fs::create_directories(dir);
    fs::create_directories(pc / "out");
    std::ofstream(pc / "Sent", std::ios::binary) << Object('s');
    const std::string tool = std::string(TETHRA_BINARY) + " -q -p " + calc.TerminalPath() + " ";

    const double get = Run(tool + "get Big -d " + (pc / "out").string());
    const double put = Run(tool + "put " + (pc / "Sent").string() + " -n ByTool");

    Run(tool + "mount " + dir.string());
    Run("ls -lR " + dir.string() + " >/dev/null");
    const std::uint64_t before = calc.BytesReceived();
    const double secondList = Run("ls -lR " + dir.string() + " >/dev/null");
    const std::uint64_t listBytes = calc.BytesReceived() - before;
    const double copyOut =
        Run("cp " + (dir / "Big").string() + " " + (pc / "out" / "Big2").string());
    const double copyIn = Run("cp " + (pc / "Sent").string() + " " + (dir / "ByMount").string());
    Run(std::string(TETHRA_BINARY) + " unmount " + dir.string());

    std::printf("the mount at 9600 bit/s\n");
    std::printf("  second ls -lR of the demo tree  %6.2f s, %llu bytes sent\n", secondList,
                static_cast<unsigned long long>(listBytes));
    std::printf("  60 KiB out: cp %6.2f s, tethra get %6.2f s  (%.3f of get)\n", copyOut, get,
                copyOut / get);
    std::printf("  60 KiB in:  cp %6.2f s, tethra put %6.2f s  (%.3f of put)\n", copyIn, put,
                copyIn / put);
    fs::remove_all(pc);
    return 0;
}
