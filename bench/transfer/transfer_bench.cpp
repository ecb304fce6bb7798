// A 32 KiB put and get through the virtual calculator paced at 9600 bit/s; the throughput is
// printed as a fraction of the line's byte rate (960 bytes a second).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "link/Blocks.h"
#include "link/Server.h"
#include "sim/VirtualCalculator.h"

using namespace kalix;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kBitRate = 9600;
// A byte on an asynchronous line with eight data bits, no parity and one stop bit takes ten bit
// times, hence the division by ten.
constexpr double kLineBytesPerSecond = kBitRate / 10.0;
constexpr std::size_t kSize = 32 * 1024;

// Notes when the blocks start moving and when the closing rate message comes.
struct TimingView {
    // A value at the clock's epoch means the moment has not been seen yet.
    Clock::time_point firstBlock, lastBlockDone;

    // Clears both stamps, so one view can time several transfers in turn; the callback keeps a
    // pointer to this view, which must outlive the transfer.
    TTransferWatch Watch() {
        firstBlock = {};
        lastBlockDone = {};
        return {{}, [this](const std::string& text, int kind, int, int) {
                    // Only the first progress message counts: once firstBlock has left the epoch,
                    // later ones don't move it.
                    if (kind == rkProgress && firstBlock == Clock::time_point{})
                        firstBlock = Clock::now();
                    // Found by the message's wording, case included, so a change to that text must
                    // be matched here or lastBlockDone stays at the epoch.
                    if (kind == rkStatus && (text.find(" sent at ") != std::string::npos ||
                                             text.find(" Received at ") != std::string::npos))
                        lastBlockDone = Clock::now();
                }};
    }
};

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Both fractions are size over time over line rate: 32768 bytes in 40 s are 819.2 bytes a second,
// printed as 0.853.
void Print(const char* what, bool ok, double whole, double blocks) {
    std::printf(
        "%-4s %s  whole operation %6.2f s: %.3f of the line rate;"
        "  blocks %6.2f s: %.3f of the line rate\n",
        what, ok ? "ok    " : "FAILED", whole, kSize / whole / kLineBytesPerSecond, blocks,
        kSize / blocks / kLineBytesPerSecond);
}

}  // namespace

int main() {
    sim::Options options;
    options.seed = false;
    options.bitRate = kBitRate;
    // Declared before the server, as is the view, so that both are destroyed after it.
    sim::VirtualCalculator calc(options);
    TimingView view;
    TXModemServer server;
    server.SetBaudRate(kalix::LineSpeed::Bps9600);
    server.OpenLine(calc.TerminalPath());

    char dirName[] = "/tmp/tethra-bench-XXXXXX";
    if (!::mkdtemp(dirName)) return 1;
    const fs::path dir = dirName;
    std::string content(kSize, '\0');
    // Values run from 1 to 255 (i = 0 gives 8, i = 8 gives 1), so no trailing 0x00 can pass for
    // fill. The pattern repeats every 255 bytes, which does not divide 1024, so neighbouring
    // 1024-byte stretches differ.
    for (std::size_t i = 0; i < kSize; ++i) content[i] = static_cast<char>((i * 31 + 7) % 255 + 1);
    std::ofstream(dir / "bench.bin", std::ios::binary) << content;

    std::printf("%zu bytes at %d bit/s (%.0f bytes a second on the line)\n", kSize, kBitRate,
                kLineBytesPerSecond);
    auto start = Clock::now();
    const bool put = server.PutFile("BENCH", (dir / "bench.bin").string(), view.Watch()).succeeded;
    Print("put", put && calc.Content("", "BENCH") == content, Seconds(start, Clock::now()),
          Seconds(view.firstBlock, view.lastBlockDone));

    start = Clock::now();
    const bool get =
        server.GetFile("BENCH", (dir / "back.bin").string(), kSize - 9, view.Watch()).succeeded;
    // Taken before the file is read back, so that reading and comparing don't count as transfer
    // time.
    const double whole = Seconds(start, Clock::now());
    std::ifstream back(dir / "back.bin", std::ios::binary);
    const std::string fetched((std::istreambuf_iterator<char>(back)), {});
    Print("get", get && fetched == content, whole, Seconds(view.firstBlock, view.lastBlockDone));
    fs::remove_all(dir);
    return put && get ? 0 : 1;
}
