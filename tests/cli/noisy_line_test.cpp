// tethra on a noisy line (the virtual calculator's noise at 1e-4 per bit, seed 7, as tethra-sim
// --noise 1e-4,7 serves it): every get ends, with the right bytes or with a text that says it
// failed, and never leaves a partial file; a verified put that succeeds stored the file's bytes.
// The bound is this test's time-out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "sim/VirtualCalculator.h"
#include "tests/cli/ToolProcess.h"
#include "tests/common/TestFiles.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(std::size_t n) {
    std::string out(n, '\0');
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>((i * 131 + 17) % 256);
    return out;
}

class NoisyLine : public ::testing::Test {
  protected:
    NoisyLine() : calc_(Options()) {
        calc_.Put("", sim::Entry{"Four", false, sim::kRealType, content_, {}});
        char name[] = "/tmp/tethra-noisy-XXXXXX";
        if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
        dir_ = name;
    }
    ~NoisyLine() override { fs::remove_all(dir_); }

    static sim::Options Options() {
        sim::Options o;
        o.seed = false;
        o.noise = {1e-4, 7, 0};
        return o;
    }

    // One get into a folder that holds an earlier file: the fetched object, or the earlier file
    // and a failure that says so.
    ToolRun Get(std::vector<std::string> options) {
        std::ofstream(dir_ / "Four") << "earlier";
        std::vector<std::string> args = {"-q",   "-p", calc_.TerminalPath(), "get",
                                         "Four", "-d", dir_.string()};
        args.insert(args.end(), options.begin(), options.end());
        const ToolRun run = RunTethra(args);
        const std::string file = ReadFile(dir_ / "Four");
        if (run.status == 0) {
            EXPECT_EQ(file, content_) << "a get that succeeded has the object's bytes";
        } else {
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_NE(run.err.find("tethra: "), std::string::npos) << run.err;
            EXPECT_EQ(file, "earlier") << run.err;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
            << "nothing but the one file";
        return run;
    }

    const std::string content_ = Bytes(4096);
    sim::VirtualCalculator calc_;
    fs::path dir_;
};

// Verified, a get that succeeds has the object's bytes even where the blocks' 8-bit sum missed a
// fault.
TEST_F(NoisyLine, VerifiedGetsEndIdenticalOrFailWithAText) {
    int identical = 0;
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        identical += Get({"--verify"}).status == 0;
    }
    EXPECT_GT(identical, 0) << "a line this bad still lets some through";
}

// Unverified, the 8-bit sum can let a fault through unseen: what this asks is that each get
// ends, says what the line cost it, and fails with a text where it fails.
TEST_F(NoisyLine, EveryGetReportsWhatTheLineCostIt) {
    int resent = 0;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        std::ofstream(dir_ / "Four") << "earlier";
        const ToolRun run = RunTethra(
            {"-q", "-v", "-p", calc_.TerminalPath(), "get", "Four", "-d", dir_.string(), "--json"});
        ASSERT_TRUE(run.status == 0 || run.status == 1) << run.err;
        if (run.status == 1) {
            EXPECT_NE(run.err.find("tethra: "), std::string::npos);
        }
        if (run.out.empty()) {
            // The line failed before the transfer began (the greeting or the listing).
            EXPECT_EQ(run.status, 1);
            continue;
        }
        const auto transfers = nlohmann::json::parse(run.out);
        if (transfers.empty()) {
            // The directory change before it failed.
            EXPECT_EQ(run.status, 1);
            continue;
        }
        ASSERT_EQ(transfers.size(), 1u) << run.out;
        const auto& t = transfers[0];
        EXPECT_EQ(t["name"], "Four");
        EXPECT_EQ(t["direction"], "get");
        EXPECT_EQ(t["ok"], run.status == 0) << run.out << run.err;
        EXPECT_EQ(t["fetch"], 1);
        const int again = t["blocks_sent_again"], naks = t["naks"];
        resent += again;
        EXPECT_NE(
            run.err.find("Line: " + std::to_string(again) + (again == 1 ? " block" : " blocks") +
                         " sent again, " + std::to_string(naks)),
            std::string::npos)
            << run.err;
        if (run.status == 1 && (again > 0 || naks > 0)) {
            EXPECT_NE(run.err.find("The line is bad: blocks had to be sent again " +
                                   std::to_string(again)),
                      std::string::npos)
                << run.err;
        }
    }
    EXPECT_GT(resent, 0) << "one fault in about ten thousand bits costs blocks";
}

// Verified, a put that succeeds stored the file's bytes even where the calculator's 8-bit sum
// took a spoiled block.
TEST_F(NoisyLine, VerifiedPutsEndIdenticalOrFailWithAText) {
    const fs::path source = dir_ / "Sent";
    std::ofstream(source, std::ios::binary) << content_;
    int identical = 0;
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const ToolRun run = RunTethra(
            {"-q", "-p", calc_.TerminalPath(), "put", source.string(), "--replace", "--verify"});
        if (run.status == 0) {
            EXPECT_EQ(calc_.Content("", "Sent"), content_)
                << "a put that succeeded stored the file";
            ++identical;
        } else {
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_NE(run.err.find("tethra: "), std::string::npos) << run.err;
        }
    }
    EXPECT_GT(identical, 0) << "a line this bad still lets some through";
}

}  // namespace
