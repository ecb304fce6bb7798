// tethra -b: many commands on one connection against the virtual calculator, the first failure
// ending the batch with its line unless the line starts with "-".
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/Tool.h"
#include "sim/VirtualCalculator.h"
#include "tests/common/SettledBytes.h"
#include "tests/common/TestFiles.h"

namespace {

namespace fs = std::filesystem;

struct BatchRun {
    int status;
    std::string out, err;
};

sim::Entry Dir(const std::string& name) {
    return {name, true, sim::kDirectoryType, "", {}};
}
sim::Entry Obj(const std::string& name, const std::string& content) {
    return {name, false, sim::kStringType, content, {}};
}

class Batch : public ::testing::Test {
  protected:
    Batch() {
        calc_.Put("", Dir("GAMES"));
        calc_.Put("", Obj("Notes", std::string(30, 'n')));
        calc_.Put("GAMES", Obj("Tetris", std::string(300, 't')));
        char name[] = "/tmp/tethra-batch-XXXXXX";
        if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
        dir_ = name;
    }
    ~Batch() override { fs::remove_all(dir_); }

    BatchRun RunBatch(const std::string& lines) {
        const fs::path file = dir_ / "batch";
        std::ofstream(file) << lines;
        std::ostringstream out, err;
        const int status = RunTool({"-p", calc_.TerminalPath(), "-b", file.string()}, out, err);
        return {status, out.str(), err.str()};
    }
    std::vector<std::string> Names(const std::string& dirPath) const {
        std::vector<std::string> names;
        for (const sim::Entry& e : calc_.List(dirPath)) names.push_back(e.name);
        std::sort(names.begin(), names.end());
        return names;
    }
    long Greetings() const { return std::ranges::count(calc_.CommandLettersReceived(), 'V'); }

    sim::VirtualCalculator calc_{sim::Options{.seed = false}};
    fs::path dir_;
};

}  // namespace

// The ten ordinary steps of a script: one greeting for them all, every step done.
TEST_F(Batch, TenStepsShareOneConnection) {
    std::ofstream(dir_ / "Memo") << "a memo for the calculator";
    const BatchRun r = RunBatch(
        "# a script of ten steps\n"
        "version\n"
        "mem\n"
        "ls\n"
        "ls GAMES\n"
        "get Notes -d " +
        dir_.string() +
        "\n"
        "\n"
        "put " +
        (dir_ / "Memo").string() +
        " -d GAMES\n"
        "mv GAMES/Memo Memo2\n"
        "rm GAMES/Memo2\n"
        "mkdir SAVES\n"
        "rm SAVES\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Greetings(), 1) << calc_.CommandLettersReceived();
    EXPECT_NE(r.out.find("Kalix XModem server"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Tetris\t"), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(dir_ / "Notes"), std::string(30, 'n'));
    EXPECT_EQ(Names("GAMES"), std::vector<std::string>{"Tetris"});
    EXPECT_EQ(Names(""), (std::vector<std::string>{"GAMES", "Notes"}));
}

// The first failure ends the batch and names its line; a line marked "-" may fail, the batch
// goes on, and the exit status still says that not everything succeeded.
TEST_F(Batch, AFailureEndsTheBatchUnlessItsLineMayFail) {
    const struct {
        std::string lines;
        int status;
        std::string err;
        std::vector<std::string> top;  // what the calculator's top holds afterwards
    } cases[] = {
        {"mkdir ONE\nget Nothing -d " + dir_.string() + "\nmkdir TWO\n",
         1,
         "tethra: Line 2: No object Nothing on the calculator\n",
         {"GAMES", "Notes", "ONE"}},
        {"mkdir ONE\n  -get Nothing -d " + dir_.string() + "\nmkdir TWO\n",
         1,
         "tethra: Line 2: No object Nothing on the calculator\n",
         {"GAMES", "Notes", "ONE", "TWO"}},
        {"# usage mistakes end it too\nlss\nmkdir ONE\n",
         2,
         "tethra: Line 2: Unknown command lss; did you mean ls?\n",
         {"GAMES", "Notes"}},
        {"-rm GAMES\n-lss\nmkdir ONE\n",
         2,
         "tethra: Line 1: GAMES is a directory that is not empty; add -r to delete it with all "
         "it holds\ntethra: Line 2: Unknown command lss; did you mean ls?\n",
         {"GAMES", "Notes", "ONE"}},
        {"mkdir ONE\n\n# the same again\nmkdir ONE\nmkdir TWO\n",
         1,
         "tethra: Line 4: ONE already exists on the calculator\n",
         {"GAMES", "Notes", "ONE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        const BatchRun r = RunBatch(c.lines);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(Names(""), c.top);
        RunBatch("-rm ONE\n-rm TWO\n");  // back to the same top
    }
}

// Paths without a leading "/" start at the directory cd chose. cd itself sends nothing once
// the parent's listing is kept: the directory change waits for a command that needs it.
TEST_F(Batch, CdMovesWhereRelativePathsStartAndCostsNothingOnTheLine) {
    const BatchRun listed = RunBatch("ls\n");
    ASSERT_EQ(listed.status, 0) << listed.err;
    const std::string lettersOfLs = calc_.CommandLettersReceived();
    const std::uint64_t bytesOfLs = SettledBytes(calc_);
    const BatchRun moved = RunBatch("ls\ncd GAMES\npwd\ncd ..\ncd /GAMES\n");
    ASSERT_EQ(moved.status, 0) << moved.err;
    EXPECT_EQ(moved.out, listed.out + "/GAMES\n");
    EXPECT_EQ(calc_.CommandLettersReceived(), lettersOfLs + lettersOfLs);
    EXPECT_EQ(SettledBytes(calc_), 2 * bytesOfLs);

    const BatchRun r = RunBatch("cd GAMES\nmkdir NEW\nls\nget Tetris -d " + dir_.string() +
                                "\ncd NEW\nls ../..\ncd /\nls GAMES/NEW\ncd Notes\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tethra: Line 9: /Notes on the calculator is not a directory\n");
    EXPECT_EQ(r.out, "NEW\t0\tdir\nTetris\t291\tobj\nNotes\t21\tobj\nGAMES\t0\tdir\n");
    EXPECT_EQ(Names("GAMES"), (std::vector<std::string>{"NEW", "Tetris"}));
    EXPECT_EQ(ReadFile(dir_ / "Tetris"), std::string(300, 't'));
}

// "-b -" reads the commands from standard input; a missing batch file is a failure of its own.
TEST_F(Batch, CommandsFromStandardInputOrAFile) {
    const std::string command = "printf 'cd GAMES\\nls\\n' | " + std::string(TETHRA_BINARY) +
                                " -p " + calc_.TerminalPath() + " -b - 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << out;
    EXPECT_EQ(out, "Tetris\t291\tobj\n");

    const std::uint64_t before = SettledBytes(calc_);
    std::ostringstream none, err;
    EXPECT_EQ(RunTool({"-b", (dir_ / "absent").string()}, none, err), 1);
    EXPECT_EQ(err.str(), "tethra: Cannot read the batch file " + (dir_ / "absent").string() + "\n");
    EXPECT_EQ(SettledBytes(calc_), before);
}
