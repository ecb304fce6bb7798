// What tethra says to a person who tries it for the first time: each mistake has a text that
// says what to do, mistakes on the PC's side are found before the line is opened, and every
// text starts "tethra: " and a capital letter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/Tool.h"
#include "sim/VirtualCalculator.h"
#include "tests/common/SettledBytes.h"
#include "tests/common/TestFiles.h"

namespace {

namespace fs = std::filesystem;

struct Said {
    int status;
    std::string out, err;
};

class Texts : public ::testing::Test {
  protected:
    Texts() {
        calc_.Put("", {"GAMES", true, sim::kDirectoryType, {}, {}});
        calc_.Put("", {"Notes", false, sim::kStringType, std::string(30, 'n'), {}});
        calc_.Put("GAMES", {"Tetris", false, sim::kStringType, std::string(300, 't'), {}});
        char name[] = "/tmp/tethra-texts-XXXXXX";
        if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
        dir_ = name;
        fs::create_directories(dir_ / "folder");
        std::ofstream(dir_ / "folder" / "Memo") << "a memo";
    }
    ~Texts() override { fs::remove_all(dir_); }
    Said Tool(std::vector<std::string> args) {
        args.insert(args.begin(), {"-p", calc_.TerminalPath()});
        std::ostringstream out, err;
        const int status = RunTool(args, out, err);
        return {status, out.str(), err.str()};
    }

    sim::VirtualCalculator calc_{sim::Options{.seed = false}};
    fs::path dir_;
};

}  // namespace

TEST_F(Texts, EachMistakeSaysWhatToDo) {
    const std::string d = dir_.string();
    ASSERT_EQ(Tool({"backup", d + "/saved"}).status, 0);
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;  // exactly; ending in "*": the text starts so
        bool lineOpened;
    } cases[] = {
        {{"put", d + "/absent"}, 1, "tethra: No file " + d + "/absent on this computer\n", false},
        {{"put", d + "/folder"},
         1,
         "tethra: " + d + "/folder is a folder; add -r to copy it with all it holds\n",
         false},
        {{"put", "-r", d + "/folder", "-n", "X"},
         1,
         "tethra: -n NAME names a file; the folder " + d + "/folder keeps its own name\n",
         false},
        {{"get", "Notes", "-o", d},
         1,
         "tethra: " + d + " is a folder; -o names the file to write, -d the folder to write into\n",
         false},
        {{"get", "Notes", "-d", d + "/none"}, 1, "tethra: No folder " + d + "/none\n", false},
        {{"get", "Notes", "notes/new.txt"},
         1,
         "tethra: No object notes/new.txt on the calculator; to copy Notes into the PC file "
         "notes/new.txt, add -o: get Notes -o notes/new.txt\n",
         true},
        {{"get", "GAMES"},
         1,
         "tethra: GAMES is a directory; add -r to copy it whole (get -r GAMES), or use backup\n",
         true},
        {{"restore", d + "/saved"}, 1, "tethra: Already on the calculator: *", true},
        {{"lss"},
         2,
         "tethra: Unknown command lss; did you mean ls?\nTry 'tethra --help'.\n",
         false},
        {{"mvv", "A", "B"},
         2,
         "tethra: Unknown command mvv; did you mean mv?\nTry 'tethra --help'.\n",
         false},
        {{"frobnicate"}, 2, "tethra: Unknown command frobnicate\nTry 'tethra --help'.\n", false},
        {{"ls", "NOPE"}, 1, "tethra: No directory /NOPE on the calculator\n", true},
        {{"get", "-n", "-r", "GAMES"},
         2,
         "tethra: Option -n cannot go with -r: it keeps the PC files of single objects\nTry "
         "'tethra --help'.\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // Counted once the last byte of the case before is across the terminal.
        const std::uint64_t before = SettledBytes(calc_);
        const Said r = Tool(c.args);
        EXPECT_EQ(r.status, c.status);
        if (c.err.ends_with("*"))
            EXPECT_EQ(r.err.rfind(c.err.substr(0, c.err.size() - 1), 0), 0u) << r.err;
        else
            EXPECT_EQ(r.err, c.err);
        ASSERT_GT(r.err.size(), 8u);
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(r.err[8])) || r.err[8] == '/' ||
                    r.err[8] == '-')
            << r.err;
        EXPECT_EQ(SettledBytes(calc_) != before, c.lineOpened);
    }
    // The refused restore names the option that would let it store over what is there.
    const Said refused = Tool({"restore", d + "/saved"});
    EXPECT_NE(refused.err.find("Add --replace to store over them"), std::string::npos)
        << refused.err;
    EXPECT_EQ(Tool({"restore", "--replace", d + "/saved"}).status, 0);
}

// get replaces a PC file that exists, as cp does; -n (--no-clobber) keeps it. get -r copies a
// directory whole into a folder of its name; put -r sends a PC folder whole.
TEST_F(Texts, GetReplacesUnlessToldNotToAndCopiesFoldersWithR) {
    const fs::path notes = dir_ / "Notes";
    std::ofstream(notes) << "mine";
    for (const char* keep : {"-n", "--no-clobber"}) {
        EXPECT_EQ(Tool({"get", keep, "Notes", "-d", dir_.string()}).status, 0);
        EXPECT_EQ(ReadFile(notes), "mine");
    }
    EXPECT_EQ(Tool({"get", "Notes", "-d", dir_.string()}).status, 0);
    EXPECT_EQ(ReadFile(notes), std::string(30, 'n'));

    const Said copied = Tool({"get", "-r", "GAMES", "Notes", "-d", dir_.string()});
    EXPECT_EQ(copied.status, 0) << copied.err;
    EXPECT_EQ(ReadFile(dir_ / "GAMES" / "Tetris"), std::string(300, 't'));

    const Said sent = Tool({"put", "-r", (dir_ / "folder").string(), "-d", "GAMES"});
    EXPECT_EQ(sent.status, 0) << sent.err;
    EXPECT_EQ(calc_.Content("GAMES/folder", "Memo"), std::string("a memo"));
}
