// A backup of the demo tree from the virtual calculator paced at 9600 bit/s, over the whole
// job: the objects' bytes against the line rate, and the time taken against the time the
// protocol itself needs (the bytes on the line at 960 bytes a second and the pauses the PC
// must keep, step by step). Then the job's time left as it was shown, against the time the job
// really went on from each report, for that backup and for a restore of it into an empty
// calculator.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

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

// Every report of the job as it came: when, which object, the time left it gave.
class TRecorder : public kalix::backup::IJobProgress {
  public:
    struct Report {
        double at;
        int object;
        bool objectDone;
        double secondsLeft;
    };
    std::vector<Report> reports;
    Clock::time_point start = Clock::now();
    double transfersFrom = -1;  // when the objects' phase began

    void JobProgress(const kalix::backup::TJobProgress& p) override {
        const double at = std::chrono::duration<double>(Clock::now() - start).count();
        if (p.phase != kalix::backup::TJobPhase::Transferring) return;
        if (transfersFrom < 0) transfersFrom = at;
        reports.push_back(
            {at, p.object, p.stage == kalix::backup::TObjectStage::Done, p.secondsLeft});
    }
};

// The time left shown against the truth (the end minus the report's time) from the end of the
// first object on; reports with less than `floor` seconds to go are judged by their seconds.
void PrintTimeLeft(const char* job, const TRecorder& r, double end) {
    double worst = 0, worstAt = 0, worstShown = 0, worstTruth = 0, worstTail = 0;
    int judged = 0, within = 0;
    bool settled = false;
    constexpr double kFloor = 10;
    const double transfers = end - r.transfersFrom;
    double first = -1;
    for (const TRecorder::Report& report : r.reports) {
        if (report.object == 0 && first < 0) first = report.secondsLeft;
        if (!settled) {
            settled = report.object == 1 && report.objectDone;
            if (!settled) continue;
        }
        const double truth = end - report.at;
        if (truth < kFloor) {
            worstTail = std::max(worstTail, std::abs(report.secondsLeft - truth));
            continue;
        }
        const double error = (report.secondsLeft - truth) / truth;
        ++judged;
        within += std::abs(error) <= 0.25;
        if (std::abs(error) > std::abs(worst)) {
            worst = error;
            worstAt = report.at - r.transfersFrom;
            worstShown = report.secondsLeft;
            worstTruth = truth;
        }
    }
    std::printf(
        "%s: objects' phase %.1f s; time left before the first object (the model alone) "
        "%.1f s, %+.1f%% of the truth\n",
        job, transfers, first, 100 * (first - transfers) / transfers);
    std::printf(
        "  after the first object, %d reports with %.0f s or more to go: %d within a "
        "quarter; worst %+.1f%% (at %.1f s: %.1f s shown, %.1f s true); "
        "in the last %.0f s off by %.1f s at most\n",
        judged, kFloor, within, 100 * worst, worstAt, worstShown, worstTruth, kFloor, worstTail);
    // The last time left shown by each tenth of the objects' phase, and the truth then.
    std::printf("  %-10s", "elapsed");
    for (int tenth = 1; tenth < 10; ++tenth) std::printf(" %6.0f%%", tenth * 10.0);
    std::printf("\n  %-10s", "shown/true");
    for (int tenth = 1; tenth < 10; ++tenth) {
        const double at = r.transfersFrom + transfers * tenth / 10;
        const TRecorder::Report* last = nullptr;
        for (const TRecorder::Report& report : r.reports)
            if (report.at <= at) last = &report;
        std::printf(" %3.0f/%-3.0f", last ? last->secondsLeft : -1, last ? end - last->at : -1);
    }
    std::printf("\n");
}

}  // namespace

// With an argument, the virtual calculator sends at that many bit/s while the PC's line stays at
// 9600: a calculator slower or quicker than the time left's model, which must learn it.
int main(int argc, char** argv) {
    sim::Options options;
    options.bitRate = argc > 1 ? std::atoi(argv[1]) : kBitRate;
    if (options.bitRate != kBitRate)
        std::printf("the calculator sends at %d bit/s, the PC's line is set to %d\n",
                    options.bitRate, kBitRate);
    sim::VirtualCalculator calc(options);
    kalix::TXModemServer server;
    server.SetBaudRate(kalix::LineSpeed::Bps9600);
    server.OpenLine(calc.TerminalPath());

    char dirName[] = "/tmp/tethra-bench-XXXXXX";
    if (!::mkdtemp(dirName)) return 1;
    const fs::path dir = dirName;

    Budget walk, fetch;
    Count(calc, "", "", walk, fetch);
    TRecorder backupReports;
    const kalix::backup::TJobResult r = kalix::backup::RunBackup(
        server, {.top = {}, .destination = (dir / "b").string()}, &backupReports);
    const double whole = std::chrono::duration<double>(Clock::now() - backupReports.start).count();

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
    PrintTimeLeft("backup's time left", backupReports, whole);

    sim::Options empty = options;
    empty.seed = false;
    sim::VirtualCalculator target(empty);
    kalix::TXModemServer to;
    to.SetBaudRate(kalix::LineSpeed::Bps9600);
    to.OpenLine(target.TerminalPath());
    TRecorder restoreReports;
    const kalix::backup::TJobResult restored =
        kalix::backup::RunRestore(to, {.source = (dir / "b").string()}, &restoreReports);
    const double restoring =
        std::chrono::duration<double>(Clock::now() - restoreReports.start).count();
    fs::remove_all(dir);
    std::printf("restore of it into an empty calculator: %d objects in %.1f s%s\n",
                restored.transferred, restoring,
                restored.transferred == r.transferred ? "" : "  FAILED");
    PrintTimeLeft("restore's time left", restoreReports, restoring);
    return ok && restored.transferred == r.transferred ? 0 : 1;
}
