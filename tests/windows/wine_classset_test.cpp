// tethrakit.exe's class-set window under Wine, driven by classset_probe.exe: files go to two
// virtual calculators at once, each through its own COM port, while a third port with no
// calculator behind it fails alone and counts as failed; the window's Close lets every line go.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/VirtualCalculator.h"
#include "tests/windows/Subprocess.h"
#include "tests/windows/WinePrefix.h"

namespace {

namespace fs = std::filesystem;

// Links two ports to simulated calculators and a third to a path where nothing exists, then gives
// all three to a single probe run. The outcome is judged from both ends: the content each
// calculator now holds, and the text the probe printed. Row lines of that text are cut into cells
// and compared by position, while the summary and the closing word are searched for in the raw
// output.
TEST(WineClassSet, SendsToEveryCalculatorAtOnceAndAnEmptyPortFailsAlone) {
    if (!fs::exists(CLASSSET_PROBE_EXE))
        GTEST_FAIL() << "classset_probe.exe was not built: the mingw-w64 cross compiler "
                        "(g++-mingw-w64-x86-64-posix) was missing when this build was "
                        "configured; scripts/setup installs it";
    if (!getenv("DISPLAY")) GTEST_FAIL() << "no X server (tests/ui/run-under-xvfb gives one)";
    const WinePrefix& prefix = SharedPrefix();
    const fs::path folder = NewFolder("tethrakit-classset");
    sim::VirtualCalculator first, second;
    prefix.LinkPort(first.TerminalPath(), "COM7");
    prefix.LinkPort(second.TerminalPath(), "COM8");
    // Nothing in the test creates this path, so COM6 is a name that leads nowhere.
    prefix.LinkPort((folder / "nothing-here").string(), "COM6");
    const std::string content = "A handout for every seat, 0123456789";
    std::ofstream(folder / "Handout", std::ios::binary) << content;

    const RunResult r = RunProgram(
        {kWine, CLASSSET_PROBE_EXE, "COM7,COM8,COM6", "Z:" + (folder / "Handout").string()},
        folder);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(first.Content("", "Handout"), content);
    EXPECT_EQ(second.Content("", "Handout"), content);

    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(Lines(r.out));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("row ", 0) != 0) continue;
        std::vector<std::string> cells;
        // Dropping the four characters of "row " and cutting at tabs alone keeps spaces inside a
        // cell: "1 file sent" stays one cell, the fourth.
        std::istringstream fields(line.substr(4));
        for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
        rows.push_back(cells);
    }
    // Stops the test here on a wrong count, since rows[2] below is indexed unchecked. Rows are
    // expected in the order the ports were given, COM6 last.
    ASSERT_EQ(rows.size(), 3u) << r.out;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rows[i].at(0), i == 0 ? "COM7" : "COM8");
        EXPECT_EQ(rows[i].at(1), "Done") << r.out;
        EXPECT_EQ(rows[i].at(2), "100%");
        EXPECT_EQ(rows[i].at(3), "1 file sent");
    }
    EXPECT_EQ(rows[2].at(0), "COM6");
    EXPECT_EQ(rows[2].at(1), "No calculator") << r.out;
    EXPECT_NE(r.out.find("summary 3 ports: 2 done, 1 failed, 0 cancelled. Failed: COM6 (no "
                         "calculator)."),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("closed"), std::string::npos) << r.out;
    fs::remove_all(folder);
}

}  // namespace
