// A backup of the demo tree from the virtual calculator paced at 9600 bit/s, over the whole
// job: the objects' bytes against the line rate, and the time taken against the time the
// protocol itself needs (the bytes on the line at 960 bytes a second and the pauses the PC
// must keep, step by step).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "backup/Backup.h"
#include "link/Commands.h"
#include "link/Server.h"
#include "sim/Tree.h"
#include "sim/VirtualCalculator.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kBitRate = 9600;
constexpr double kLineBytesPerSecond = kBitRate / 10.0;

// The PC's fixed pauses, in seconds: every read of the line waits first, a command letter
// follows a drain that must find the line quiet, a listing is read only after its wait, and
// the calculator settles after each fetch.
constexpr double kReadPause = 0.150;
constexpr double kLetter = kReadPause + 0.200 + 0.020;  // the drain, then after the letter
constexpr double kListingWait = 0.800;
constexpr double kGetSettle = 0.500;

constexpr std::int64_t kFetchExtra = 9;
constexpr std::size_t kRecordOverhead = 8;
constexpr std::size_t kFrameOverhead = 3;         // length, check
constexpr std::size_t kBlock = 1 + 2 + 1024 + 1;  // header, number, data, sum

double Wire(std::size_t bytes) {
    return static_cast<double>(bytes) / kLineBytesPerSecond;
}

// Each step takes its pause or its bytes' time on the line, whichever is longer: the bytes
// arrive while the PC waits.
struct Budget {
    double seconds = 0, pauses = 0;
    int listings = 0, fetches = 0;
    void Step(double pause, std::size_t bytes) {
        seconds += std::max(pause, Wire(bytes));
        pauses += pause;
    }
    void Letter() { Step(kLetter, 1); }
    void Frame(std::size_t data) { Step(kReadPause, data + kFrameOverhead + 1); }  // and ACK
    void ChangeDir(const std::string& link) {
        Letter();
        Frame(kalix::ChangeDirText(link + "\\").size());
    }
};

// What the backup of `dir` needs at least, from the calculator's own tree: the walk lists each
// folder (a directory change and a listing), then the fetches change to each folder holding
// objects and get them.
void Count(const sim::VirtualCalculator& calc, const std::string& dir, const std::string& link,
           Budget& walk, Budget& fetch) {
    const std::vector<sim::Entry> entries = calc.List(dir);
    walk.ChangeDir(link);
    walk.Letter();
    walk.Step(kListingWait, 0);
    std::size_t records = 0;
    for (const sim::Entry& e : entries) records += kRecordOverhead + e.name.size();
    walk.Step(3 * kReadPause, records + kFrameOverhead + 1);  // header, data, check; ACK
    ++walk.listings;

    bool changed = false;
    for (const sim::Entry& e : entries) {
        if (e.isDirectory) continue;
        if (!changed) fetch.ChangeDir(link);
        changed = true;
        fetch.Letter();
        fetch.Frame(e.name.size());
        const auto listed =
            static_cast<std::int64_t>((sim::ListedNibbles(e.content.size()) + 1) / 2);
        const auto blocks = static_cast<std::size_t>((listed + kFetchExtra + 1023) / 1024);
        fetch.Step(0, 1);  // the start signal
        for (std::size_t i = 0; i < blocks; ++i) fetch.Step(2 * kReadPause, kBlock + 1);  // ACK
        fetch.Step(kReadPause, 2);  // EOT and its ACK
        fetch.Step(kGetSettle, 0);
        ++fetch.fetches;
    }
    for (const sim::Entry& e : entries)
        if (e.isDirectory)
            Count(calc, dir.empty() ? e.name : dir + "/" + e.name, link + "\\" + e.name, walk,
                  fetch);
}

}  // namespace

int main() {
    sim::Options options;
    options.bitRate = kBitRate;
    sim::VirtualCalculator calc(options);
    kalix::TXModemServer server;
    server.SetBaudRate(std::to_string(kBitRate));
    server.OpenLine(calc.TerminalPath());

    char dirName[] = "/tmp/tethra-bench-XXXXXX";
    if (!::mkdtemp(dirName)) return 1;
    const fs::path dir = dirName;

    Budget walk, fetch;
    Count(calc, "", "", walk, fetch);
    const auto start = Clock::now();
    const kalix::backup::TJobResult r =
        kalix::backup::RunBackup(server, {.top = {}, .destination = (dir / "b").string()});
    const double whole = std::chrono::duration<double>(Clock::now() - start).count();
    fs::remove_all(dir);

    const bool ok = r.transferred == fetch.fetches && !r.cancelled;
    const double needed = walk.seconds + fetch.seconds;
    std::printf(
        "backup of the demo tree at %d bit/s: %d objects, %lld bytes, %d folders listed%s\n",
        kBitRate, r.transferred, static_cast<long long>(r.bytes), walk.listings,
        ok ? "" : "  FAILED");
    std::printf("whole job %6.2f s: %.3f of the line rate (objects' bytes / time)\n", whole,
                static_cast<double>(r.bytes) / whole / kLineBytesPerSecond);
    std::printf(
        "the protocol needs %6.2f s (walk %.2f s, fetches %.2f s; %.2f s of fixed pauses):"
        " %.3f of what the pauses allow\n",
        needed, walk.seconds, fetch.seconds, walk.pauses + fetch.pauses, needed / whole);
    return ok ? 0 : 1;
}
