// The bash completion of tethra, sourced into a real bash with and without bash-completion's
// framework: the candidates for commands, options, their values and calculator paths read
// from the virtual calculator the line names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "sim/VirtualCalculator.h"

namespace {

namespace fs = std::filesystem;

const char kFramework[] = "/usr/share/bash-completion/bash_completion";

std::string Quoted(const std::string& word) {
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class Completion : public ::testing::TestWithParam<bool> {
  protected:
    Completion() {
        calc_.Put("", sim::Entry{"GAMES", true, sim::kDirectoryType, {}, {}});
        calc_.Put("", sim::Entry{"EMPTY", true, sim::kDirectoryType, {}, {}});
        calc_.Put("", sim::Entry{"Notes", false, sim::kStringType, std::string(20, 'n'), {}});
        calc_.Put("GAMES", sim::Entry{"CHESS", true, sim::kDirectoryType, {}, {}});
        calc_.Put("GAMES", sim::Entry{"Tetris", false, sim::kStringType, std::string(20, 't'), {}});
        char name[] = "/tmp/tethra-completion-XXXXXX";
        if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
        dir_ = name;
        fs::create_directory(dir_ / "cache");
        fs::create_directory(dir_ / "pc");
        fs::create_directory(dir_ / "pc" / "sub");
        std::ofstream(dir_ / "pc" / "sfile") << "x";
    }
    ~Completion() override { fs::remove_all(dir_); }

    // The candidates bash gets for the line; its last word is the one being completed.
    std::set<std::string> Complete(const std::vector<std::string>& words,
                                   const std::string& environment = "") {
        std::string script = "export PATH=" + Quoted(fs::path(TETHRA_BINARY).parent_path()) +
                             ":$PATH XDG_RUNTIME_DIR=" + Quoted(dir_ / "cache") + " " +
                             environment + "\n";
        if (GetParam()) script += std::string("source ") + kFramework + "\n";
        script += std::string("source ") + Quoted(TETHRA_COMPLETION) + "\nCOMP_WORDS=(";
        std::string line;
        for (const std::string& w : words) {
            script += Quoted(w) + " ";
            line += (line.empty() ? "" : " ") + w;
        }
        script += ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) +
                  "\nCOMP_LINE=" + Quoted(line) + "\nCOMP_POINT=" + std::to_string(line.size()) +
                  "\nCOMPREPLY=()\n_tethra\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
        const fs::path file = dir_ / "complete.sh";
        std::ofstream(file) << script;
        FILE* bash = ::popen(("bash " + Quoted(file) + " 2>&1").c_str(), "r");
        std::string output;
        for (char buffer[256]; std::fgets(buffer, sizeof buffer, bash);) output += buffer;
        EXPECT_EQ(::pclose(bash), 0) << output;
        std::set<std::string> candidates;
        std::istringstream lines(output);
        for (std::string c; std::getline(lines, c);)
            if (!c.empty()) candidates.insert(c);
        return candidates;
    }

    std::string Port() const { return calc_.TerminalPath(); }

    sim::VirtualCalculator calc_{sim::Options{.seed = false}};
    fs::path dir_;
};

using Set = std::set<std::string>;

bool Includes(const Set& all, const Set& some) {
    return std::includes(all.begin(), all.end(), some.begin(), some.end());
}

}  // namespace

TEST_P(Completion, CommandsOptionsAndTheirValues) {
    const Set commands = Complete({"tethra", ""});
    EXPECT_TRUE(Includes(commands, {"ports", "version", "mem", "ls", "get", "put", "rm", "mv"}))
        << testing::PrintToString(commands);
    for (const std::string& c : commands) EXPECT_NE(c[0], '-') << c;

    EXPECT_EQ(Complete({"tethra", "l"}), Set{"ls"});
    EXPECT_EQ(Complete({"tethra", "sh"}), Set{"shell"});
    EXPECT_TRUE(Includes(Complete({"tethra", "-"}),
                         {"-p", "-s", "-v", "-q", "--demo", "--help", "--version", "-b"}));
    EXPECT_EQ(Complete({"tethra", "ls", "--j"}), Set{"--json"});
    EXPECT_TRUE(Includes(Complete({"tethra", "backup", "--"}),
                         {"--quick", "--verify", "--full", "--partial"}));
    EXPECT_TRUE(Includes(Complete({"tethra", "restore", "--"}),
                         {"--replace", "--skip-existing", "--verify", "--partial"}));
    // A command's own options go with that command only.
    EXPECT_TRUE(Includes(Complete({"tethra", "get", "-"}),
                         {"-d", "-o", "-p", "--demo", "-r", "-n", "--no-clobber"}));
    EXPECT_EQ(Complete({"tethra", "ls", "-"}).count("-d"), 0u);
    // An option's other name, from the same line of the help.
    EXPECT_TRUE(Includes(Complete({"tethra", "put", "-"}), {"-d", "-n", "--name", "--replace"}));
    EXPECT_EQ(Complete({"tethra", "-s", ""}), (Set{"9600", "4800", "2400", "1200"}));
    EXPECT_TRUE(Complete({"tethra", "-p", ""}).contains("auto"));
}

TEST_P(Completion, CalculatorPathsComeFromTheCalculatorOnTheLine) {
    const std::string pc = (dir_ / "pc").string();
    const struct {
        std::vector<std::string> words;
        Set expected;
    } cases[] = {
        {{"tethra", "-p", Port(), "ls", ""}, {"EMPTY/", "GAMES/"}},
        {{"tethra", "-p", Port(), "rm", ""}, {"EMPTY/", "GAMES/", "Notes"}},
        {{"tethra", "--port=" + Port(), "get", "GAMES/"}, {"GAMES/CHESS/", "GAMES/Tetris"}},
        {{"tethra", "get", "-p", Port(), "GAMES/T"}, {"GAMES/Tetris"}},
        {{"tethra", "-p", Port(), "put", "x", "-d", ""}, {"EMPTY/", "GAMES/"}},
        // --name takes a value, as -n does: the word after it is no PC file.
        {{"tethra", "-p", Port(), "put", "x", "--name", "N"}, {"Notes"}},
        {{"tethra", "-p", Port(), "mv", "GAMES/Tetris", ""}, {}},  // the new name is free
        // Without a calculator on the line nothing probes the ports.
        {{"tethra", "get", "GAMES/"}, {}},
        // PC sides: get's -d a folder, put's words files and folders.
        {{"tethra", "-p", Port(), "get", "Notes", "-d", pc + "/s"}, {pc + "/sub"}},
        {{"tethra", "-p", Port(), "put", pc + "/s"}, {pc + "/sfile", pc + "/sub"}},
        // A batch is a PC file.
        {{"tethra", "-p", Port(), "-b", pc + "/s"}, {pc + "/sfile", pc + "/sub"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        EXPECT_EQ(Complete(c.words), c.expected);
    }
}

// A listing stays in the cache for its time: a second completion sends nothing to the
// calculator and shows what the first read; without a cache time it reads again.
TEST_P(Completion, ListingsAreCachedForAShortTime) {
    const std::vector<std::string> words = {"tethra", "-p", Port(), "ls", ""};
    const std::string keep = "TETHRA_COMPLETION_CACHE_SECONDS=3600";
    ASSERT_EQ(Complete(words, keep), (Set{"EMPTY/", "GAMES/"}));
    const std::size_t texts = calc_.CommandTextsReceived().size();
    calc_.Put("", sim::Entry{"NEWDIR", true, sim::kDirectoryType, {}, {}});
    EXPECT_EQ(Complete(words, keep), (Set{"EMPTY/", "GAMES/"}));
    EXPECT_EQ(calc_.CommandTextsReceived().size(), texts);
    EXPECT_EQ(Complete(words, "TETHRA_COMPLETION_CACHE_SECONDS=0"),
              (Set{"EMPTY/", "GAMES/", "NEWDIR/"}));
}

INSTANTIATE_TEST_SUITE_P(Bash, Completion, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("WithFramework") : std::string("Alone");
});
