// A class set against one calculator, with virtual calculators paced at 9600 bit/s and the
// real tethra program: a put of a 4 KiB file to 8 calculators at once against the same put to
// one, a backup of 8 demo calculators against one, and the CPU time tethra spends on the
// 8-calculator put (the lines wait; the program should not spin). Goal: each ratio at most
// 1.15.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/VirtualCalculator.h"

// Each measurement builds fresh virtual calculators, passes their terminal paths to a spawned
// tethra process and times that process from its start to its exit. Best repeats such a run and
// keeps the quickest, while Check turns a failed run into an exception, on which main removes the
// temporary folder and returns 1. The calculators have to outlive the call to Tethra, since the
// child talks to them through their terminals. The ratios are only printed: missing the goal does
// not change the exit code.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kBitRate = 9600;
constexpr int kClassSet = 8;

struct Measured {
    double seconds = 0;
    double cpu = 0;  // user + system of tethra
    int status = -1;
};

// Runs tethra to its end, its output thrown away; the time and the CPU time it took.
Measured Tethra(std::vector<std::string> args) {
    args.insert(args.begin(), "tethra");
    // These pointers lead into the strings of args, so args must stay unchanged until posix_spawn
    // has returned.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, TETHRA_BINARY, &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start tethra");
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // wait4 reports the usage of this one child; getrusage with RUSAGE_CHILDREN would add up the
    // children of all earlier runs.
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Measured m;
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Whole seconds and microseconds are added separately: 1.9 s user and 0.3 s system give 1 +
    // 1200000 / 1e6 = 2.2 s.
    m.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // A child ended by a signal has no exit code; -1 makes Check reject it too.
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m;
}

std::vector<std::unique_ptr<sim::VirtualCalculator>> Calculators(int n, bool seeded) {
    sim::Options options;
    options.bitRate = kBitRate;
    options.seed = seeded;
    std::vector<std::unique_ptr<sim::VirtualCalculator>> calcs;
    for (int i = 0; i < n; ++i) calcs.push_back(std::make_unique<sim::VirtualCalculator>(options));
    return calcs;
}

std::string Ports(const std::vector<std::unique_ptr<sim::VirtualCalculator>>& calcs) {
    std::string ports;
    // The comma goes before each path but the first, so a single calculator gives its bare path.
    for (const auto& c : calcs) ports += (ports.empty() ? "" : ",") + c->TerminalPath();
    return ports;
}

void Check(const Measured& m, const char* what) {
    if (m.status != 0) throw std::runtime_error(std::string(what) + " failed");
}

// The best of a few runs: the machine is shared, and a late wake-up only ever adds time.
template <class Run>
Measured Best(int runs, Run run) {
    Measured best;
    for (int i = 0; i < runs; ++i) {
        const Measured m = run();
        // The first run is taken unconditionally, because best starts at 0 seconds and no real run
        // could beat that.
        if (i == 0 || m.seconds < best.seconds) best = m;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    char name[] = "/tmp/tethra-bench-classset-XXXXXX";
    if (!::mkdtemp(name)) return 1;
    const fs::path dir = name;
    std::string content(4096, '\0');
    // Byte values stay within 1 to 255, never zero: i = 6 gives 233 + 1 = 234, i = 7 wraps to 270
    // % 255 + 1 = 16.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>((i * 37 + 11) % 255 + 1);
    const fs::path file = dir / "Quiz";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // tethra reads it.
    std::ofstream(file, std::ios::binary) << content;

    try {
        const Measured one = Best(runs, [&] {
            // New, empty calculators for each run, so no put meets the file of an earlier one;
            // setting them up is not timed.
            auto calcs = Calculators(1, false);
            const Measured m = Tethra({"-q", "-p", calcs[0]->TerminalPath(), "put", file.string()});
            Check(m, "the put to one calculator");
            return m;
        });
        const Measured many = Best(runs, [&] {
            auto calcs = Calculators(kClassSet, false);
            const Measured m = Tethra({"-q", "-p", Ports(calcs), "put", file.string()});
            Check(m, "the put to 8 calculators");
            // Exit code 0 does not show what arrived, so each calculator's copy is compared, after
            // the clock has stopped.
            for (const auto& c : calcs)
                if (c->Content("", "Quiz") != content) throw std::runtime_error("a put went wrong");
            return m;
        });
        std::printf(
            "put of 4 KiB at %d bit/s: one calculator %.2f s, %d calculators %.2f s, "
            "ratio %.3f (goal <= 1.15)\n",
            kBitRate, one.seconds, kClassSet, many.seconds, many.seconds / one.seconds);
        std::printf("CPU time of tethra for the %d-calculator put: %.3f s (%.1f%% of its time)\n",
                    kClassSet, many.cpu, 100 * many.cpu / many.seconds);

        // Counts on through both series, so each backup gets its own destination: with 3 runs,
        // backup0 to backup2 for one calculator and backup3 to backup5 for eight.
        int folder = 0;
        const auto backup = [&](int n) {
            auto calcs = Calculators(n, true);
            const fs::path dest = dir / ("backup" + std::to_string(folder++));
            const Measured m =
                n == 1 ? Tethra({"-q", "-p", calcs[0]->TerminalPath(), "backup", dest.string()})
                       : Tethra({"-q", "-p", Ports(calcs), "backup", dest.string()});
            Check(m, "a backup");
            return m;
        };
        const Measured oneBackup = Best(runs, [&] { return backup(1); });
        const Measured manyBackups = Best(runs, [&] { return backup(kClassSet); });
        std::printf(
            "backup of the demo tree at %d bit/s: one calculator %.2f s, %d calculators "
            "%.2f s, ratio %.3f (goal <= 1.15); CPU time %.3f s\n",
            kBitRate, oneBackup.seconds, kClassSet, manyBackups.seconds,
            manyBackups.seconds / oneBackup.seconds, manyBackups.cpu);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_classset: %s\n", e.what());
        fs::remove_all(dir);
        return 1;
    }
    fs::remove_all(dir);
    return 0;
}
