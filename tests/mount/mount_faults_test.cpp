// The mount's ends: a line pulled, a signal in the foreground, the background server and
// tethra unmount; none may leave the PC hanging or the line held.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "mount/MountTable.h"
#include "tests/common/TestFiles.h"
#include "tests/mount/MountFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kDeadline = 60s;

}  // namespace

TEST(MountFaults, APulledLineTurnsEveryCallIntoAnIoErrorAndUnmountStillWorks) {
    auto calc = std::make_unique<sim::VirtualCalculator>();
    MountedCalculator mount(*calc);
    ASSERT_EQ(Shell("ls $M", mount.Dir()).status, 0);
    calc.reset();
    // `timeout` turns a hang into a failure instead of a stuck suite.
    for (const char* command : {"timeout 120 cat $M/Hello", "timeout 120 ls $M/GAMES"}) {
        const ShellRun run = Shell(command, mount.Dir());
        EXPECT_NE(run.status, 0) << command;
        EXPECT_NE(run.output.find("Input/output error"), std::string::npos)
            << command << ": " << run.output;
    }
    const ToolRun unmounted = RunTethra({"unmount", mount.Dir().string()});
    EXPECT_EQ(unmounted.status, 0) << unmounted.err;
    const ToolRun server = mount.End();
    EXPECT_EQ(server.status, 0) << server.err;
    EXPECT_NE(server.err.find("Hello: "), std::string::npos) << server.err;
    EXPECT_FALSE(kalix::mount::MountAt(mount.Dir().string()));
}

TEST(MountFaults, UnmountWhileAFileIsOpenLetsTheFolderGoAndTheServerEndsWithTheFile) {
    sim::VirtualCalculator calc;
    MountedCalculator mount(calc);
    auto held = std::make_unique<std::ifstream>(mount.Dir() / "Hello");
    ASSERT_TRUE(held->good());
    const ToolRun unmounted = RunTethra({"unmount", mount.Dir().string()});
    EXPECT_EQ(unmounted.status, 0) << unmounted.err;
    EXPECT_NE(unmounted.out.find("let go"), std::string::npos) << unmounted.out;
    EXPECT_FALSE(kalix::mount::MountAt(mount.Dir().string()));
    EXPECT_TRUE(mount.Server().Running());
    held.reset();
    const ToolRun server = mount.End();
    EXPECT_EQ(server.status, 0) << server.err;
}

TEST(MountFaults, CtrlCAndSigtermEndTheForegroundServerAndUnmount) {
    const std::pair<int, int> cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
    for (const auto& [signal, status] : cases) {
        SCOPED_TRACE(signal);
        sim::VirtualCalculator calc;
        MountedCalculator mount(calc);
        ASSERT_EQ(Shell("cat $M/Hello > /dev/null", mount.Dir()).status, 0);
        mount.Server().Signal(signal);
        const ToolRun run = mount.End();
        EXPECT_EQ(run.status, status) << run.err;
        EXPECT_TRUE(kalix::mount::AwaitMount(mount.Dir().string(), false, kDeadline));
    }
}

// A signal while a file goes to the calculator: the calculator ends with the whole object or
// none, never a part of it, and the line is let go.
TEST(MountFaults, ASignalDuringASendLeavesTheWholeObjectOrNone) {
    sim::Options paced;
    paced.bitRate = 9600;
    sim::VirtualCalculator calc(paced);
    MountedCalculator mount(calc);
    TempFolder pc;
    const std::string bytes = ObjectBytes(20000, 'p');
    WriteFile(pc.Path() / "Sent", bytes);
    ASSERT_EQ(Shell("ls $M", mount.Dir()).status, 0);
    const std::size_t before = calc.CommandLettersReceived().size();
    std::future<ShellRun> copy = std::async(std::launch::async, [&] {
        return Shell("cp " + (pc.Path() / "Sent").string() + " $M/Sent", mount.Dir());
    });
    // The signal comes once the put has begun on the line.
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (calc.CommandLettersReceived().find('P', before) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_NE(calc.CommandLettersReceived().find('P', before), std::string::npos);
    mount.Server().Signal(SIGTERM);
    const ToolRun run = mount.End();
    EXPECT_EQ(run.status, 143) << run.err;
    const ShellRun copied = copy.get();
    const std::optional<std::string> stored = calc.Content("", "Sent");
    if (stored) {
        EXPECT_EQ(*stored, bytes);
    } else {
        // cp heard that nothing was stored.
        EXPECT_NE(copied.status, 0) << copied.output;
    }
    EXPECT_EQ(RunTethra({"-p", calc.TerminalPath(), "ls"}).status, 0);
}

TEST(MountFaults, TheBackgroundServerIsReadyOnReturnHoldsTheLineAndLetsGoAtUnmount) {
    sim::VirtualCalculator calc;
    TempFolder folder;
    const std::string dir = folder.Path().string();
    const ToolRun started = RunTethra({"-p", calc.TerminalPath(), "mount", dir, "--read-only"});
    ASSERT_EQ(started.status, 0) << started.err;
    EXPECT_TRUE(kalix::mount::MountAt(dir));

    EXPECT_EQ(ReadFile(folder.Path() / "Hello"), *calc.Content("", "Hello"));
    const ShellRun refused = Shell("touch $M/New", folder.Path());
    EXPECT_NE(refused.output.find("Read-only file system"), std::string::npos) << refused.output;
    // A second program on the port is refused while the mount holds it.
    EXPECT_EQ(RunTethra({"-p", calc.TerminalPath(), "ls"}).status, 1);
    const ToolRun again = RunTethra({"-p", calc.TerminalPath(), "mount", dir});
    EXPECT_EQ(again.status, 1);

    const ToolRun unmounted = RunTethra({"unmount", dir});
    ASSERT_EQ(unmounted.status, 0) << unmounted.err;
    EXPECT_FALSE(kalix::mount::MountAt(dir));
    // unmount returned once the server had let go of the line.
    const ToolRun listed = RunTethra({"-p", calc.TerminalPath(), "ls"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(RunTethra({"unmount", dir}).status, 1);
}
