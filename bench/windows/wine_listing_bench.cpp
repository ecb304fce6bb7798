// How long `tethra ls` waits on the line at 9600 bit/s: tethra.exe under Wine beside the Linux
// build, against the same paced virtual calculator. The Win32 time-outs must keep the pauses of
// the POSIX ones; the goal is a ratio within 5 %.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "sim/VirtualCalculator.h"
#include "tests/windows/WinePrefix.h"

namespace fs = std::filesystem;

// From the status that starts a listing to the listing on standard output: the pauses and
// time-outs of the line, which the Win32 calls must keep as the POSIX ones do. The best of three
// runs of each, so that a moment's load on the machine does not count.
std::chrono::duration<double, std::milli> ListingWait(const RunResult& r) {
    const auto start = std::find_if(r.errLines.begin(), r.errLines.end(), [](const auto& l) {
        return l.text == "Get list of files from device" ||
               l.text == "Get list of files from device\r";
    });
    if (start == r.errLines.end() || r.out.empty())
        throw std::runtime_error("no listing in: " + r.err);
    return r.firstOut - start->at;
}

int main() {
    if (std::string(TETHRA_EXE).empty() || !fs::exists(TETHRA_EXE)) {
        std::cerr << "tethra.exe was not built (scripts/setup installs the mingw-w64 compiler)\n";
        return 1;
    }
    WinePrefix prefix;
    sim::VirtualCalculator calc(sim::Options{.bitRate = 9600});
    const fs::path folder = NewFolder("tethra-pace");
    prefix.LinkPort(calc.TerminalPath());
    double linuxMs = 1e9, windowsMs = 1e9;
    for (int run = 0; run < 3; ++run) {
        const RunResult l = LinuxTool({"-v", "-p", calc.TerminalPath(), "ls"}, folder);
        const RunResult w = prefix.Tool({"-v", "-p", kPort, "ls"}, folder);
        if (l.status != 0 || w.status != 0 || Lines(w.out) != l.out) {
            std::cerr << "the two listings differ:\n" << l.err << w.err;
            return 1;
        }
        linuxMs = std::min(linuxMs, ListingWait(l).count());
        windowsMs = std::min(windowsMs, ListingWait(w).count());
    }
    fs::remove_all(folder);
    const double ratio = windowsMs / linuxMs;
    std::cout << "listing waits: Linux " << linuxMs << " ms, Wine " << windowsMs << " ms, ratio "
              << ratio << "\n";
    std::cout << (std::abs(ratio - 1.0) <= 0.05 ? "within" : "NOT within") << " 5 % of Linux\n";
    return 0;
}
