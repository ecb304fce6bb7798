// tethra -p PORT,PORT,... and -p all: one command on several virtual calculators at once, each
// on its own pseudo-terminal; what lands on each, what a failing one does to the others, and
// the names the calculators go by in the output and the folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "cli/ClassSet.h"
#include "cli/Options.h"
#include "cli/Tool.h"
#include "sim/VirtualCalculator.h"
#include "tests/common/PortRecords.h"
#include "tests/common/TestFiles.h"

namespace {

namespace fs = std::filesystem;

// Fills n bytes that repeat only after 251 places and are never zero: the remainder runs from 0 to
// 250 and the 1 added lifts it to 1 to 251. Byte 0 is 8, byte 1 is 39, and byte 8 is 5, since 255
// wraps to 4. A lost, doubled or shifted block therefore shows up when contents are compared.
std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + 7) % 251 + 1);
    return s;
}

struct ToolRun {
    int status;
    std::string out, err;
};

// The rows of the final table: calculator -> result.
std::map<std::string, std::string> TableResults(const std::string& out) {
    std::map<std::string, std::string> results;
    // The heading may follow other output or be the very first line. In the second case find gives
    // npos, and npos + 1 wraps to 0, so the whole text is read from its start.
    std::istringstream lines(out.substr(out.find("\ncalculator ") + 1));
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
        // calculator, result, time ("1.2 s"), bytes: the label and the result may hold spaces.
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        // A row has at least five words: label, result, the time's number, its "s" and the bytes.
        // Shorter lines are no rows.
        if (w.size() < 5) continue;
        // Counted from the end, the third word is the time's number, however many words label and
        // result have. Cutting there turns "seat 7  ok  1.2 s  4096" into "seat 7  ok  ".
        const std::string rest = line.substr(0, line.rfind(w[w.size() - 3]));
        // Two spaces in a row end the label, so "seat 7" keeps its single space. What is left, "
        // ok  ", is then trimmed on both sides to "ok".
        const std::size_t split = rest.find("  ");
        std::string label = rest.substr(0, split), result = rest.substr(split);
        result = result.substr(result.find_first_not_of(' '));
        result = result.substr(0, result.find_last_not_of(' ') + 1);
        // A label seen twice keeps only its later row, so the size of the map counts different
        // labels, not rows.
        results[label] = result;
    }
    return results;
}

// Each test gets its own temporary folder and starts with no calculators; it calls Calculators()
// before it uses Ports() or calcs_.
class ClassSet : public ::testing::Test {
  protected:
    ClassSet() {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char name[] = "/tmp/tethra-classset-XXXXXX";
        if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
        dir_ = name;
    }
    ~ClassSet() override { fs::remove_all(dir_); }

    // Adds n calculators to those already there; a test that wants a new set clears calcs_ first.
    // With seed off their top directory starts empty, which the checks that count entries rely on.
    void Calculators(int n) {
        sim::Options o;
        o.seed = false;
        for (int i = 0; i < n; ++i) calcs_.push_back(std::make_unique<sim::VirtualCalculator>(o));
    }
    // Joins the paths with commas in the order of calcs_, the form -p takes for several ports.
    std::string Ports() const {
        std::string ports;
        for (const auto& c : calcs_) ports += (ports.empty() ? "" : ",") + c->TerminalPath();
        return ports;
    }
    fs::path Write(const std::string& name, const std::string& content) {
        // The stream is a temporary, closed at the end of this statement, so the content is on
        // disk before the path is handed out.
        std::ofstream(dir_ / name, std::ios::binary) << content;
        return dir_ / name;
    }
    // Runs the tool inside the test process, with both outputs caught separately so that the table
    // and the failures can be checked apart.
    ToolRun Tool(std::vector<std::string> args) {
        std::ostringstream out, err;
        const int status = RunTool(args, out, err);
        return {status, out.str(), err.str()};
    }

    fs::path dir_;
    std::vector<std::unique_ptr<sim::VirtualCalculator>> calcs_;
};

TEST_F(ClassSet, PutToAllLandsOnEachAndTheTableSaysSo) {
    Calculators(3);
    const std::string content = Pattern(4096);
    const ToolRun r = Tool({"-p", Ports(), "put", Write("Quiz", content).string()});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto results = TableResults(r.out);
    EXPECT_EQ(results.size(), 3u) << r.out;
    for (const auto& calc : calcs_) {
        EXPECT_EQ(calc->Content("", "Quiz"), content) << calc->TerminalPath();
        EXPECT_EQ(results.at(calc->TerminalPath()), "ok") << r.out;
    }
    // Every calculator moved the whole file.
    EXPECT_EQ(std::ranges::count_if(r.out, [](char c) { return c == '\n'; }), 4) << r.out;
    EXPECT_NE(r.out.find(" 4096\n"), std::string::npos) << r.out;
}

// A calculator that fails, in whichever way, fails alone: the others complete, and the table,
// the failures listed and the exit status say so.
TEST_F(ClassSet, AFailingCalculatorFailsAlone) {
    struct Case {
        const char* what;
        std::function<void(sim::VirtualCalculator&)> spoil;
        const char* result;
        // Where this is empty, only the "tethra: PORT: " in front of the failure is checked, not
        // its wording.
        const char* text;  // in its listed failure
    };
    const std::vector<Case> cases = {
        {"silent", [](sim::VirtualCalculator& c) { c.SetOnline(false); }, "no answer",
         "No answer from a calculator on"},
        {"line pulled", [](sim::VirtualCalculator& c) { c.InjectFault(sim::Fault::LineDrop); },
         "line lost", ""},
        {"name in use",
         [](sim::VirtualCalculator& c) {
             c.Put("", sim::Entry{"Quiz", false, sim::kStringType, "a pupil's own", {}});
         },
         "exists", ""},
    };
    const std::string content = Pattern(3000);
    const fs::path file = Write("Quiz", content);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New calculators for each case, so that an injected fault or a file put by the case
        // before cannot reach this one.
        calcs_.clear();
        Calculators(3);
        // The middle one is spoiled, so the set has a good calculator both before and after the
        // failing one.
        c.spoil(*calcs_[1]);
        const ToolRun r = Tool({"-p", Ports(), "put", file.string()});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        const auto results = TableResults(r.out);
        const std::string bad = calcs_[1]->TerminalPath();
        EXPECT_EQ(results.at(bad), c.result) << r.out;
        for (const std::size_t good : {0u, 2u}) {
            EXPECT_EQ(calcs_[good]->Content("", "Quiz"), content);
            EXPECT_EQ(results.at(calcs_[good]->TerminalPath()), "ok") << r.out;
        }
        EXPECT_NE(r.err.find("tethra: " + bad + ": " + c.text), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("tethra: 1 of 3 calculators failed"), std::string::npos) << r.err;
        // The colon after the path matters: without it /dev/pts/1 would also match a failure
        // listed for /dev/pts/10.
        EXPECT_EQ(r.err.find("tethra: " + calcs_[0]->TerminalPath() + ":"), std::string::npos)
            << r.err;
    }
}

// Names from a labels file, by port: in the output, the table and the backup folders.
TEST_F(ClassSet, LabelsNameTheOutputAndTheFolders) {
    Calculators(2);
    calcs_[0]->Put("", sim::Entry{"Alpha", false, sim::kStringType, "alpha text", {}});
    calcs_[1]->Put("", sim::Entry{"Alpha", false, sim::kStringType, "other alpha", {}});
    // The labels file mixes what its reader must accept: a # line, an empty line, and spaces or a
    // tab between port and name, with a space inside the name itself.
    const fs::path labels =
        Write("seats.txt", "# the front row\n" + calcs_[0]->TerminalPath() + "  seat 7\n\n" +
                               calcs_[1]->TerminalPath() + "\tseat 8\n");
    const fs::path backups = dir_ / "before-exam";
    ToolRun r = Tool({"-p", Ports(), "--labels", labels.string(), "backup", backups.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // Only the first 10 bytes, the length of the stored text, are compared; whatever the file
    // holds after them does not count here.
    EXPECT_EQ(ReadFile(backups / "seat 7" / "Alpha").substr(0, 10), "alpha text");
    EXPECT_EQ(ReadFile(backups / "seat 8" / "Alpha").substr(0, 11), "other alpha");
    EXPECT_TRUE(fs::exists(backups / "seat 8" / "manifest.json"));
    EXPECT_NE(r.out.find("[seat 7] 1 objects: 1 fetched\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[seat 8] 1 objects: 1 fetched\n"), std::string::npos) << r.out;
    EXPECT_EQ(TableResults(r.out),
              (std::map<std::string, std::string>{{"seat 7", "ok"}, {"seat 8", "ok"}}))
        << r.out;

    // get goes to DEST/NAME as backup does; ls's lines carry the name.
    r = Tool({"--labels", labels.string(), "-p", Ports(), "get", "Alpha", "-d", dir_.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "seat 8" / "Alpha").substr(0, 11), "other alpha");
    r = Tool({"-p", Ports(), "--labels", labels.string(), "ls"});
    EXPECT_NE(r.out.find("[seat 7] Alpha\t"), std::string::npos) << r.out;

    // A restore takes each calculator's own backup back.
    calcs_[1]->Put("", sim::Entry{"Alpha", false, sim::kStringType, "spoiled", {}});
    // Both calculators still hold an Alpha, hence --replace.
    r = Tool(
        {"-p", Ports(), "--labels", labels.string(), "restore", backups.string(), "--replace"});
    EXPECT_EQ(r.status, 0) << r.err;
    // With value_or a missing object fails the comparison like a wrong one, since an absent value
    // is never read.
    EXPECT_EQ(calcs_[1]->Content("", "Alpha").value_or("").substr(0, 11), "other alpha");
}

// -p all probes every port at once as "Auto" does: ports without a calculator are no part of
// the set and no failure.
TEST_F(ClassSet, AllIsEveryPortWhereACalculatorAnswers) {
    Calculators(3);
    calcs_[1]->SetOnline(false);
    // The list is out of order and mixes two answering ports with a silent one and one that does
    // not exist.
    const auto listed = tests::PortsAt({calcs_[2]->TerminalPath(), "/dev/tethra-no-such-port",
                                        calcs_[1]->TerminalPath(), calcs_[0]->TerminalPath()});
    std::ostringstream out, err;
    // Called directly and not through Tool(), because the last argument lets the test supply the
    // list of ports.
    const int status = RunClassSet(ParseOptions({"-p", "all", "mkdir", "LESSON"}), out, err,
                                   [&] { return listed; });
    EXPECT_EQ(status, 0) << err.str();
    const auto results = TableResults(out.str());
    EXPECT_EQ(results, (std::map<std::string, std::string>{{calcs_[0]->TerminalPath(), "ok"},
                                                           {calcs_[2]->TerminalPath(), "ok"}}))
        << out.str();
    // One entry each is the new LESSON, as these calculators started empty.
    for (const std::size_t i : {0u, 2u}) EXPECT_EQ(calcs_[i]->List("").size(), 1u);
    EXPECT_TRUE(calcs_[1]->List("").empty());
    EXPECT_EQ(err.str(), "");

    // None answering is the failure "Auto" has.
    calcs_.clear();
    std::ostringstream none;
    EXPECT_THROW(RunClassSet(ParseOptions({"-p", "all", "ls"}), none, none,
                             [] { return tests::PortsAt({"/dev/tethra-no-such-port"}); }),
                 std::exception);
}

// No calculator is started here: each refusal has to come from the arguments, the labels file or
// the PC paths. Status 2 marks a command line that makes no sense, 1 a failure found while
// carrying it out.
TEST_F(ClassSet, RefusesWhatCannotGoWithSeveralCalculators) {
    const fs::path labels = Write("seats.txt", "/dev/pts/90 seat 1\n/dev/pts/91 seat 1\n");
    const fs::path broken = Write("broken.txt", "/dev/pts/90\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* text;
    };
    const std::vector<Case> cases = {
        {{"-p", "/dev/pts/90,/dev/pts/91", "mv", "A", "B"},
         2,
         "The command mv does not run on several calculators"},
        {{"-p", "/dev/pts/90,,/dev/pts/91", "ls"}, 2, "An empty port"},
        {{"--labels", labels.string(), "ls"}, 2, "--labels goes with several ports"},
        {{"-p", "all", "--demo", "ls"}, 2, "--demo is one calculator"},
        {{"-p", "all", "get", "A", "-o", "f"}, 2, "-o FILE cannot name one file for all"},
        {{"-p", "all", "ports"}, 2, "The command ports does not run on several calculators"},
        {{"-p", "all", "-b", "steps"}, 2, "A batch (-b) runs on one calculator"},
        {{"-p", "/dev/pts/90,/dev/pts/90", "ls"}, 1, "given twice"},
        {{"-p", "/dev/pts/90,/dev/pts/91", "--labels", labels.string(), "ls"},
         1,
         "would both go by seat 1"},
        {{"-p", "/dev/pts/90,/dev/pts/91", "--labels", broken.string(), "ls"},
         1,
         "has no name after it"},
        {{"-p", "/dev/pts/90,/dev/pts/91", "--labels", (dir_ / "none").string(), "ls"},
         1,
         "Cannot read the labels file"},
        {{"-p", "/dev/pts/90,/dev/pts/91", "put", (dir_ / "none").string()}, 1, "No file"},
        {{"-p", "/dev/pts/90,/dev/pts/91", "get", "A", "-d", (dir_ / "none").string()},
         1,
         "No folder"},
    };
    for (const Case& c : cases) {
        const ToolRun r = Tool(c.args);
        EXPECT_EQ(r.status, c.status) << c.text << ": " << r.err;
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
        // Nothing on the output means the refusal came before any command output or table.
        EXPECT_EQ(r.out, "") << c.text;
    }
}

}  // namespace
