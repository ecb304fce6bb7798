// The progress of tethra get on standard error, as a user at a terminal or a script sees it:
// a bar only on a terminal and without -q, ending at 100 % with counts that agree.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "sim/VirtualCalculator.h"
#include "support/Utils.h"
#include "tests/cli/ToolProcess.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSize = 3810;  // four blocks, the last one short

struct Progress {
    int position, total, percent;
};

// Every progress text in what the tool wrote, in order; the bar redraws itself after "\r".
// Each piece that counts bytes of the object must be a whole progress text, rate in bytes/s.
std::vector<Progress> ProgressTexts(const std::string& err) {
    static const std::regex text(R"(^.* (\d+)/(\d+) bytes +(\d+)% \d+ bytes/s *$)");
    std::vector<Progress> found;
    std::string piece;
    std::istringstream pieces(ReplaceAll(err, "\r", "\n"));
    while (std::getline(pieces, piece)) {
        if (piece.find("/" + std::to_string(kSize) + " bytes") == std::string::npos) continue;
        std::smatch m;
        EXPECT_TRUE(std::regex_match(piece, m, text)) << piece;
        if (!m.empty()) found.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])});
    }
    return found;
}

struct BarCase {
    const char* what;
    std::vector<std::string> options;
    bool terminal;  // standard error on a pseudo-terminal
    bool fails;     // the line drops after the first block
    bool shown;     // progress texts expected
};
void PrintTo(const BarCase& c, std::ostream* os) {
    *os << c.what;
}

class ProgressOnStandardError : public ::testing::TestWithParam<BarCase> {};

}  // namespace

TEST_P(ProgressOnStandardError, EndsAt100PercentOnlyOnSuccess) {
    const BarCase& c = GetParam();
    sim::VirtualCalculator calc{sim::Options{.seed = false}};
    // The listed size is 9 bytes short of what is fetched.
    calc.Put("", sim::Entry{"Data", false, sim::kStringType, std::string(kSize, 'd'), {}});
    if (c.fails) calc.InjectFault(sim::Fault::LineDrop);
    char name[] = "/tmp/tethra-bar-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const fs::path dir = name;
    std::vector<std::string> args = {"-p", calc.TerminalPath(), "get", "Data", "-d", dir.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = ToolProcess(args, c.terminal).Wait();
    fs::remove_all(dir);

    EXPECT_EQ(run.status, c.fails ? 1 : 0) << run.err;
    const std::vector<Progress> texts = ProgressTexts(run.err);
    if (!c.shown) {
        EXPECT_TRUE(texts.empty()) << run.err;
        if (!c.fails) {
            EXPECT_EQ(run.err, "");
        }
        return;
    }
    ASSERT_FALSE(texts.empty()) << run.err;
    for (const Progress& p : texts) {
        EXPECT_EQ(p.total, kSize);
        EXPECT_LE(p.position, p.total);
        EXPECT_EQ(p.percent, p.position * 100 / p.total);
    }
    if (c.fails) {
        EXPECT_LT(texts.back().position, kSize) << run.err;
    } else {
        EXPECT_EQ(texts.back().position, kSize) << run.err;
        EXPECT_EQ(texts.back().percent, 100) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Get, ProgressOnStandardError,
    ::testing::Values(BarCase{"TerminalShowsABar", {}, true, false, true},
                      BarCase{"TerminalFailureStopsShort", {}, true, true, true},
                      BarCase{"QuietTerminalShowsNothing", {"-q"}, true, false, false},
                      BarCase{"PipeShowsNothing", {}, false, false, false},
                      BarCase{"VerbosePipeShowsTexts", {"-v"}, false, false, true},
                      BarCase{"VerboseQuietTerminalShowsTexts", {"-v", "-q"}, true, false, true}),
    [](const auto& info) { return std::string(info.param.what); });
