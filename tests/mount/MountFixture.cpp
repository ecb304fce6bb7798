/*
 * Runs shell commands and a real mount server for the tests. MountedCalculator starts the server
 * on its own temporary folder, waits for the mount to appear, and on destruction unmounts before
 * collecting the server's result through End(). Shell() then works on that folder as a user's
 * program would.
 */
#include "tests/mount/MountFixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "mount/MountTable.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Far beyond what a listing or a small transfer takes at the suite's clock.
constexpr auto kMountDeadline = 60s;

}  // namespace

ShellRun Shell(const std::string& command, const fs::path& dir) {
    ShellRun run;
    // The parentheses make 2>&1 cover every part of a compound command.
    const std::string line = "M='" + dir.string() + "'; (" + command + ") 2>&1";
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // A shell killed by a signal gives -1, as does a failed popen.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TempFolder::TempFolder() {
    // mkdtemp replaces the X's in place, so path_ is taken from the string afterwards.
    std::string pattern = (fs::temp_directory_path() / "tethra-mount-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

MountedCalculator::MountedCalculator(sim::VirtualCalculator& calc,
                                     std::vector<std::string> options) {
    std::vector<std::string> args = {"-p", calc.TerminalPath(), "mount", Dir().string(),
                                     "--foreground"};
    args.insert(args.end(), options.begin(), options.end());
    server_ = std::make_unique<ToolProcess>(args);
    if (!kalix::mount::AwaitMount(Dir().string(), true, kMountDeadline)) {
        ADD_FAILURE() << "Not mounted: " << End().err;
    }
}

MountedCalculator::~MountedCalculator() {
    const bool endedHere = !ended_;
    // The unmount comes first: End() waits for the server, and folder_, removed after this body,
    // must no longer lead into the calculator.
    if (kalix::mount::MountAt(Dir().string())) {
        const ToolRun unmounted = RunTethra({"unmount", Dir().string()});
        EXPECT_EQ(unmounted.status, 0) << unmounted.err;
    }
    // A server that the test did not end itself ends well at the unmount.
    const ToolRun run = End();
    if (endedHere) {
        EXPECT_EQ(run.status, 0) << run.err;
    }
}

ToolRun MountedCalculator::End() {
    // Waits once and keeps the result, so the destructor can call this after a test has.
    if (!ended_) {
        run_ = server_->Wait();
        ended_ = true;
    }
    return run_;
}

std::string ObjectBytes(std::size_t size, char seed) {
    std::string bytes = "KALIXOB1";
    bytes += static_cast<char>(size & 0xFF);
    // Values stay within 1 to 251: at i = 9 with seed 'p' (112), 175 % 251 + 1 = 176.
    for (std::size_t i = bytes.size(); i < size; ++i)
        bytes += static_cast<char>((i * 7 + static_cast<unsigned char>(seed)) % 251 + 1);
    // Shortens only sizes below 9.
    bytes.resize(size);
    return bytes;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
