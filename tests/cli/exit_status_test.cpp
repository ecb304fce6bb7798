// What a script sees of the real tethra program: the exit status and the one "tethra: TEXT"
// line of a failure on standard error, for usage errors, failures, success and Ctrl+C.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "platform/Files.h"
#include "sim/VirtualCalculator.h"
#include "tests/cli/ToolProcess.h"
#include "tests/common/PtyPeer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kHint = "\nTry 'tethra --help'.\n";

struct StatusCase {
    std::vector<std::string> args;  // "PORT" stands for the virtual calculator's terminal
    int status;
    std::string err;  // exactly; "tethra: ..." ending in "*": the line starts so
};

}  // namespace

TEST(ExitStatus, EachOutcomeHasItsStatusAndText) {
    sim::VirtualCalculator calc;
    const StatusCase cases[] = {
        {{"-p", "PORT", "ls"}, 0, ""},
        {{"--version"}, 0, ""},
        {{"--help"}, 0, ""},
        {{}, 2, "tethra: No command given" + kHint},
        {{"frobnicate"}, 2, "tethra: Unknown command frobnicate" + kHint},
        {{"ls", "--bogus"}, 2, "tethra: Unknown option --bogus for ls" + kHint},
        {{"-s", "300", "ls"}, 2, "tethra: Unknown speed 300 (9600, 4800, 2400 or 1200)" + kHint},
        {{"mv", "A"}, 2, "tethra: Missing arguments for mv" + kHint},
        {{"-p", "PORT", "ls", "NOPE"}, 1, "tethra: No directory /NOPE on the calculator\n"},
        {{"-p", "PORT", "get", "Nothing", "-d", "/"},
         1,
         "tethra: No object Nothing on the calculator\n"},
        {{"-p", "PORT", "rm", "GAMES"}, 1, "tethra: GAMES is a directory that is not empty*"},
        {{"-p", "/dev/tethra-missing", "version"}, 1, "tethra: *"},
    };
    for (const StatusCase& c : cases) {
        std::vector<std::string> args = c.args;
        std::replace(args.begin(), args.end(), std::string("PORT"), calc.TerminalPath());
        SCOPED_TRACE(testing::PrintToString(args));
        const ToolRun run = RunTethra(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.err.ends_with("*")) {
            EXPECT_EQ(run.err.rfind(c.err.substr(0, c.err.size() - 1), 0), 0u) << run.err;
            // One failure, one line.
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_TRUE(run.err.ends_with("\n")) << run.err;
        } else {
            EXPECT_EQ(run.err, c.err);
        }
        if (c.status != 0) {
            EXPECT_EQ(run.out, "");
        }
    }
}

// Ctrl+C while the tool waits for an answer that does not come: it ends at once, exiting with
// 130 rather than dying of the signal, so that its text reaches the script.
TEST(ExitStatus, InterruptWhileWaitingForTheCalculatorExits130) {
    PtyPeer silent;
    ToolProcess tool({"-p", silent.Path(), "version"});
    // The first byte the tool sends shows it is in the command.
    ASSERT_EQ(silent.Take(1, 30s).size(), 1u);
    tool.Interrupt();
    const ToolRun run = tool.Wait();
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 130);
    EXPECT_EQ(run.err, "tethra: Interrupted\n");
    EXPECT_EQ(run.out, "");
}

// Ctrl+C during a transfer cancels it, leaves no partial file and exits 130 with the object.
TEST(ExitStatus, InterruptDuringATransferCancelsItAndExits130) {
    sim::VirtualCalculator calc{sim::Options{.bitRate = 9600, .seed = false}};
    calc.Put("", sim::Entry{"Big", false, sim::kStringType, std::string(30000, 'b'), {}});
    char name[] = "/tmp/tethra-interrupt-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const fs::path dir = name;
    ToolProcess tool({"-p", calc.TerminalPath(), "get", "Big", "-d", dir.string()});
    // Once the partial file exists the transfer is under way.
    const auto partial = [&] {
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().starts_with(platform::ReplacementFile::kPartPrefix))
                return true;
        return false;
    };
    while (!partial() && tool.Running()) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(tool.Running()) << tool.Wait().err;
    tool.Interrupt();
    const ToolRun run = tool.Wait();
    EXPECT_EQ(run.status, 130);
    EXPECT_TRUE(run.err.ends_with("tethra: Copying Big from the calculator was cancelled\n"))
        << run.err;
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

// Ctrl+C during a backup ends the job: the object under way leaves no partial file, the text says
// how far the job came, and a quick run next fetches only what is missing.
TEST(ExitStatus, InterruptDuringABackupKeepsWhatArrivedWhole) {
    sim::VirtualCalculator calc{sim::Options{.bitRate = 9600, .seed = false}};
    // The calculator lists the newest first: Small goes first, then Big.
    calc.Put("", sim::Entry{"Big", false, sim::kStringType, std::string(30000, 'b'), {}});
    calc.Put("", sim::Entry{"Small", false, sim::kStringType, std::string(40, 's'), {}});
    char name[] = "/tmp/tethra-interrupt-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const fs::path dir = name;
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir)) found.push_back(e.path().filename());
        std::sort(found.begin(), found.end());
        return found;
    };
    // Small is whole, and a part file is there: Big's.
    const auto bigUnderWay = [&] {
        bool small = false, part = false;
        for (const std::string& n : names()) {
            small = small || n == "Small";
            part = part || n.starts_with(platform::ReplacementFile::kPartPrefix);
        }
        return small && part;
    };
    ToolProcess tool({"-p", calc.TerminalPath(), "backup", dir.string()});
    while (!bigUnderWay() && tool.Running()) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(tool.Running()) << tool.Wait().err;
    tool.Interrupt();
    const ToolRun run = tool.Wait();
    EXPECT_EQ(run.status, 130);
    EXPECT_TRUE(
        run.err.ends_with("tethra: The backup was cancelled at object 2 of 2; what arrived "
                          "whole is kept, and the next run completes it\n"))
        << run.err;
    EXPECT_EQ(names(), (std::vector<std::string>{"Small", "manifest.json"}));

    const ToolRun again = RunTethra({"-p", calc.TerminalPath(), "backup", "--quick", dir.string()});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "2 objects: 1 fetched, 1 kept from the earlier backup without fetching\n");
    fs::remove_all(dir);
}
