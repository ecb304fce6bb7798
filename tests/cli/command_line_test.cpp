// The command line as scripts use it: options before or after the command, several names for
// get, a machine-readable listing, --version, --demo.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/Tool.h"
#include "sim/VirtualCalculator.h"
#include "tests/common/TestFiles.h"

namespace {

namespace fs = std::filesystem;

struct Result {
    int status;
    std::string out, err;
};

Result Tethra(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = RunTool(args, out, err);
    return {status, out.str(), err.str()};
}

sim::Entry Dir(const std::string& name) {
    return {name, true, sim::kDirectoryType, "", {}};
}
sim::Entry Obj(const std::string& name, unsigned type, const std::string& content) {
    return {name, false, type, content, {}};
}

// A calculator with a small known tree and a PC folder for what is fetched.
class CommandLine : public ::testing::Test {
  protected:
    CommandLine() {
        calc_.Put("", Dir("GAMES"));
        calc_.Put("", Obj("Notes", sim::kStringType, std::string(30, 'n')));
        calc_.Put("GAMES", Obj("KNIGHT", sim::kProgramType, std::string(109, 'k')));
        calc_.Put("GAMES", Obj("engine", sim::kCodeType, std::string(2057, 'e')));
        char name[] = "/tmp/tethra-cmdline-XXXXXX";
        if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
        dir_ = name;
    }
    ~CommandLine() override { fs::remove_all(dir_); }
    std::string Port() const { return calc_.TerminalPath(); }
    std::vector<std::string> LocalNames() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    sim::VirtualCalculator calc_{sim::Options{.seed = false}};
    fs::path dir_;
};

}  // namespace

// The tool's options and the command's own stand anywhere after or before the command; the
// listing is the same however they are placed.
TEST_F(CommandLine, OptionsMayStandBeforeOrAfterTheCommand) {
    const std::string expected = "engine\t2048\tprog\nKNIGHT\t100\tprog\n";
    const std::vector<std::vector<std::string>> placements = {
        {"-p", Port(), "ls", "GAMES"},
        {"ls", "GAMES", "-p", Port()},
        {"ls", "-p", Port(), "GAMES"},
        {"-s", "9600", "ls", "--port=" + Port(), "GAMES", "-q"},
        {"--speed=9600", "-q", "ls", "GAMES", "--port", Port()},
        {"ls", "-p", Port(), "--", "GAMES"},
    };
    for (const auto& args : placements) {
        SCOPED_TRACE(testing::PrintToString(args));
        const Result r = Tethra(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.err, "");
    }
    // After "--" a word that starts with "-" is a name, not an option.
    const Result r = Tethra({"-p", Port(), "ls", "--", "-q"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("No directory /-q on the calculator"), std::string::npos) << r.err;
}

// --demo after the command was taken for ls's DIR, and the port stayed "auto": it probed the
// real ports. Both places now mean the demo calculator.
TEST(DemoOption, ListsTheDemoCalculatorWhereverItStands) {
    const Result before = Tethra({"--demo", "ls"});
    const Result after = Tethra({"ls", "--demo"});
    EXPECT_EQ(before.status, 0) << before.err;
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_NE(after.out.find("GAMES\t0\tdir\n"), std::string::npos) << after.out;
    EXPECT_EQ(after.out, before.out);
}

TEST(VersionOption, PrintsTheProjectsVersionWithoutACalculator) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--version"}, {"-p", "/dev/tethra-missing", "--version"}, {"ls", "--version"}}) {
        const Result r = Tethra(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::string("tethra ") + TETHRA_VERSION + "\n");
        EXPECT_EQ(r.err, "");
    }
}

// ls --json is read back by a JSON parser: every object with its name in UTF-8 (quote and
// backslash escaped), listed size, kind and type code, in the calculator's order.
TEST_F(CommandLine, JsonListingParsesToTheObjectsListed) {
    calc_.Put("", Obj("Caf\xE9\"q\\", 0x2A74, std::string(20, 'l')));
    const Result r = Tethra({"-p", Port(), "ls", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json listing = nlohmann::json::parse(r.out);
    const nlohmann::json expected = nlohmann::json::parse(R"([
        {"name": "Café\"q\\", "size": 11, "kind": "obj", "type_code": 10868},
        {"name": "Notes", "size": 21, "kind": "obj", "type_code": 10796},
        {"name": "GAMES", "size": 0, "kind": "dir", "type_code": 10902}
    ])");
    EXPECT_EQ(listing, expected) << r.out;

    const Result nested = Tethra({"ls", "GAMES", "--json", "-p", Port()});
    ASSERT_EQ(nested.status, 0) << nested.err;
    const nlohmann::json games = nlohmann::json::parse(nested.out);
    ASSERT_EQ(games.size(), 2u) << nested.out;
    EXPECT_EQ(games[0]["type_code"], sim::kCodeType);
    EXPECT_EQ(games[0]["kind"], "prog");
    EXPECT_EQ(games[1]["type_code"], sim::kProgramType);

    calc_.Put("", Dir("EMPTY"));
    const Result empty = Tethra({"-p", Port(), "ls", "EMPTY", "--json"});
    ASSERT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(nlohmann::json::parse(empty.out), nlohmann::json::array());
}

// get takes several names; where they go: -d DEST, a last word that is an existing folder
// (the earlier form), or -o FILE for one object.
TEST_F(CommandLine, GetFetchesSeveralNamesIntoAFolder) {
    ASSERT_EQ(Tethra({"-p", Port(), "get", "Notes", "GAMES/KNIGHT", "-d", dir_.string()}).status,
              0);
    EXPECT_EQ(LocalNames(), (std::vector<std::string>{"KNIGHT", "Notes"}));
    EXPECT_EQ(ReadFile(dir_ / "KNIGHT"), std::string(109, 'k'));
    EXPECT_EQ(ReadFile(dir_ / "Notes"), std::string(30, 'n'));
    fs::remove(dir_ / "KNIGHT");
    fs::remove(dir_ / "Notes");

    const Result earlier = Tethra({"-p", Port(), "get", "GAMES/engine", dir_.string()});
    ASSERT_EQ(earlier.status, 0) << earlier.err;
    EXPECT_EQ(LocalNames(), std::vector<std::string>{"engine"});

    const Result toFile = Tethra({"get", "-o", (dir_ / "copy").string(), "Notes", "-p", Port()});
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(ReadFile(dir_ / "copy"), std::string(30, 'n'));
    EXPECT_EQ(LocalNames(), (std::vector<std::string>{"copy", "engine"}));
}

// Everything is looked up before the first object is fetched: one wrong word, nothing fetched.
TEST_F(CommandLine, GetRefusesAllWhenOneWordIsWrong) {
    calc_.Put("", Obj("KNIGHT", sim::kStringType, "top knight"));
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        // The earlier "get NAME FILE" is two names now: it fails rather than write a file.
        {{"get", "Notes", "copy"}, "No object copy on the calculator"},
        {{"get", "Notes", "GAMES/Nothing", "-d", dir_.string()}, "No object GAMES/Nothing"},
        {{"get", "Notes", "-d", (dir_ / "none").string()}, "No folder " + (dir_ / "none").string()},
        {{"get", "KNIGHT", "GAMES/KNIGHT", "-d", dir_.string()},
         "KNIGHT and GAMES/KNIGHT would both go to " + (dir_ / "KNIGHT").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"-p", Port()});
        const Result r = Tethra(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
    EXPECT_TRUE(LocalNames().empty());
    EXPECT_FALSE(fs::exists("copy"));
    EXPECT_FALSE(fs::exists("Notes"));
}

// Words that cannot go together are usage errors, found before any port is opened.
TEST(CommandLineUsage, WordsThatDoNotFitAreUsageErrors) {
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"get", "A", "B", "-o", "file"}, "Only one NAME goes with -o FILE"},
        {{"get", "A", "-o", "file", "-d", "."}, "Either -o FILE or -d DEST, not both"},
        {{"get", "A", "-o"}, "Option -o needs a file name"},
        {{"get", "A", "-o", ""}, "Option -o needs a file name"},
        {{"ls", "-r"}, "Unknown option -r for ls"},
        {{"-r", "rm", "A"}, "Unknown option -r"},
        {{"ls", "--json=yes"}, "Option --json takes no value"},
        {{"-q=1", "ls"}, "Unknown option -q=1"},
        {{"ls", "--demo", "--port"}, "Option --port needs a value"},
        {{"--version", "frobnicate"}, "Unknown command frobnicate"},
    };
    for (const auto& c : cases) {
        const Result r = Tethra(c.args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(c.args);
        EXPECT_EQ(r.err, "tethra: " + c.error + "\nTry 'tethra --help'.\n");
        EXPECT_EQ(r.out, "");
    }
}
