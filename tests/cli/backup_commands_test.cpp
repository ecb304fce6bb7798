// tethra mkdir, backup and restore, run as the program against the virtual calculator.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "sim/VirtualCalculator.h"
#include "tests/common/PtyPeer.h"
#include "tests/common/TestFiles.h"

namespace {

namespace fs = std::filesystem;

// The status stays -1 when the tool did not exit by itself, and err is empty when standard error
// went to a terminal.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Bytes from 1 to 255, so none is zero, repeating after 255 bytes because 37 and 255 share no
// factor. Seed 1 starts 2, 39, 76. Seeds that differ by less than 255 give another byte at every
// position, so contents of the same size are easy to tell apart.
std::string Pattern(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 37 + seed) % 255 + 1);
    return s;
}

sim::Options Empty() {
    sim::Options o;
    o.seed = false;
    return o;
}

// HOME: Obj (two blocks), D holding Str.
void Seed(sim::VirtualCalculator& calc) {
    // Obj's 1500 bytes and Str's 40 make the 1540 that the progress test expects as its total.
    calc.Put("", sim::Entry{"Obj", false, sim::kStringType, Pattern(1500, 1), {}});
    calc.Put("", sim::Entry{"D", true, sim::kDirectoryType, {}, {}});
    calc.Put("D", sim::Entry{"Str", false, sim::kStringType, Pattern(40, 2), {}});
}

// "DIR/NAME" -> content ("" for a directory).
void Collect(const sim::VirtualCalculator& calc, const std::string& dir,
             std::map<std::string, std::string>& out) {
    // Goes down depth first, starting from "" for the top. A folder gets an entry before its
    // contents do, so an empty folder shows in a comparison too.
    for (const sim::Entry& e : calc.List(dir)) {
        const std::string path = dir.empty() ? e.name : dir + "/" + e.name;
        out[path] = e.content;
        if (e.isDirectory) Collect(calc, path, out);
    }
}
std::map<std::string, std::string> Tree(const sim::VirtualCalculator& calc) {
    std::map<std::string, std::string> out;
    Collect(calc, "", out);
    return out;
}

// Each test gets a new directory for its backups and for the tool's output, removed with all it
// holds when the test ends.
class BackupCommands : public ::testing::Test {
  protected:
    BackupCommands() {
        char name[] = "/tmp/tethra-clibackup-XXXXXX";
        if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
        dir_ = name;
    }
    ~BackupCommands() override { fs::remove_all(dir_); }

    // tethra -p PORT ARGS...; standard error goes to `errPath` when given (a terminal).
    Outcome Tethra(const std::string& port, std::vector<std::string> args,
                   const std::string& errPath = "") {
        // The program's own name comes first, as argv[0], and the port ahead of the command. The
        // arguments are taken by value, so the caller's list stays as it was.
        args.insert(args.begin(), {"tethra", "-p", port});
        const fs::path out = dir_ / ".out",
                       err = errPath.empty() ? dir_ / ".err" : fs::path(errPath);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
            ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0600),
                   STDERR_FILENO);
            // The pointers lead into the strings of args, which must not change between here and
            // the exec. The list has to end with a null pointer.
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(TETHRA_BINARY, argv.data());
            ::_exit(127);
        }
        // The output goes to files and not to pipes, so waiting for the exit first cannot block on
        // output nobody reads.
        int status = 0;
        ::waitpid(pid, &status, 0);
        Outcome o{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out),
                  errPath.empty() ? ReadFile(err) : ""};
        // Removed after each run, so that the directory is left with what the test and the tool's
        // commands put there.
        fs::remove(out);
        if (errPath.empty()) fs::remove(err);
        return o;
    }

    fs::path dir_;
};

// One long sequence in which each step builds on the state left by the ones before: a step moved
// or dropped changes what the later ones find on the calculator and in the backup.
TEST_F(BackupCommands, BackupRestoreAndMkdir) {
    sim::VirtualCalculator first(Empty());
    Seed(first);
    const std::string dest = (dir_ / "backup").string();

    // Standard error goes to a file here, which is what makes the check for no progress lines
    // possible.
    Outcome o = Tethra(first.TerminalPath(), {"backup", dest});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "2 objects: 2 fetched\n");
    EXPECT_EQ(o.err, "");  // no progress where standard error is no terminal
    EXPECT_EQ(ReadFile(dir_ / "backup/Obj"), Pattern(1500, 1));
    EXPECT_EQ(ReadFile(dir_ / "backup/D/Str"), Pattern(40, 2));
    EXPECT_TRUE(fs::exists(dir_ / "backup/manifest.json"));

    // Run again, a backup fetches every object: other bytes at the same size are caught.
    first.Put("", sim::Entry{"Obj", false, sim::kStringType, Pattern(1500, 7), {}});
    o = Tethra(first.TerminalPath(), {"backup", dest});
    EXPECT_EQ(o.out, "2 objects: 2 fetched\n");
    EXPECT_EQ(ReadFile(dir_ / "backup/Obj"), Pattern(1500, 7));
    o = Tethra(first.TerminalPath(), {"backup", "--full", dest});  // the default, for scripts
    EXPECT_EQ(o.out, "2 objects: 2 fetched\n");
    // Nothing has changed since the full run just before, so both objects can be kept.
    o = Tethra(first.TerminalPath(), {"backup", "--quick", dest});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "2 objects: 0 fetched, 2 kept from the earlier backup without fetching\n");

    // A verify writes nothing and fails on any difference, each on a line of its own.
    o = Tethra(first.TerminalPath(), {"backup", "--verify", dest});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "2 objects, 2 fetched and compared: the calculator matches the backup\n");
    // The name, the type and the 40 bytes of length stay the same, so only a comparison of the
    // bytes finds this.
    first.Put("D", sim::Entry{"Str", false, sim::kStringType, Pattern(40, 8), {}});
    o = Tethra(first.TerminalPath(), {"backup", dest, "--verify"});
    // The comparison itself went through, but a difference still gives exit 1, so a script need
    // not read the output.
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out,
              "D/Str: changed (other bytes at the same size)\n"
              "2 objects, 2 fetched and compared: 1 difference\n");
    EXPECT_EQ(o.err, "tethra: The calculator and the backup differ in 1 place\n");
    // The file still has the old pattern, seed 2, where the calculator has seed 8: the verify
    // reported the difference without updating the backup.
    EXPECT_EQ(ReadFile(dir_ / "backup/D/Str"), Pattern(40, 2));
    // The same difference has to show from the restore's side, again with nothing sent, as D/Str
    // is compared and not replaced.
    o = Tethra(first.TerminalPath(), {"restore", "--verify", dest});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("D/Str: changed"), std::string::npos) << o.out;
    // Puts back the bytes the backup holds. The backup of D next and the comparison of the whole
    // trees further down both count on it.
    first.Put("D", sim::Entry{"Str", false, sim::kStringType, Pattern(40, 2), {}});

    // A backup of one folder starts its paths there, so the file is d/Str and not d/D/Str.
    o = Tethra(first.TerminalPath(), {"backup", "D", (dir_ / "d").string()});
    EXPECT_EQ(o.out, "1 objects: 1 fetched\n");
    EXPECT_EQ(ReadFile(dir_ / "d/Str"), Pattern(40, 2));

    EXPECT_EQ(Tethra(first.TerminalPath(), {"mkdir", "D/NEW"}).status, 0);
    // Str and the new folder; NEW itself has to be listed as empty.
    ASSERT_EQ(first.List("D").size(), 2u);
    EXPECT_TRUE(first.List("D/NEW").empty());
    // All of these use the first calculator, which by now holds Obj, D/Str and D/NEW. That is why
    // the plain restore finds both its objects taken and the second mkdir finds its folder there.
    const struct {
        std::vector<std::string> args;
        std::string text;
    } refused[] = {
        {{"mkdir", "D/NEW"}, "NEW already exists"},
        {{"mkdir", "NOPE/NEW"}, "No directory /NOPE"},
        {{"mkdir", "two words"}, "cannot hold spaces"},
        {{"restore", dest}, "Already on the calculator: D/Str, Obj"},
        {{"restore", (dir_ / "nothing").string()}, "There is no folder"},
        {{"restore", dir_.string()}, "holds no backup"},
        {{"backup", "NOPE", (dir_ / "x").string()}, "no folder NOPE"},
        {{"backup", (dir_ / "backup/Obj").string()}, "Obj is a file, not a folder"},
        {{"backup", (dir_ / "backup/D").string()}, "D is not empty and holds no backup"},
        {{"backup", "--verify", (dir_ / "nothing").string()}, "There is no folder"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.args[0] + " " + r.args[1]);
        o = Tethra(first.TerminalPath(), r.args);
        // Exit 1 is for a command that was understood but could not be done; the usage errors
        // below give 2.
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err.rfind("tethra: ", 0), 0u) << o.err;
        EXPECT_NE(o.err.find(r.text), std::string::npos) << o.err;
    }
    // Options that cannot go together are usage errors, before the port is opened.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"backup", "--quick", "--verify", dest},
          {"backup", "--quick", "--full", dest},
          {"restore", "--replace", "--skip-existing", dest},
          {"restore", "--verify", "--replace", dest}}) {
        // Nothing can be opened below /dev/null, so a 2 here shows that the words were refused
        // before the port was tried.
        o = Tethra("/dev/null/none", words);
        EXPECT_EQ(o.status, 2) << words[1] << ' ' << words[2] << ": " << o.err;
    }

    sim::VirtualCalculator second(Empty());
    o = Tethra(second.TerminalPath(), {"restore", dest});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "2 objects: 2 sent\n");
    // The last backup into dest was made after Obj had changed to seed 7, so the first calculator
    // as it is now is what the second one should hold.
    std::map<std::string, std::string> expected = Tree(first);
    expected.erase("D/NEW");  // made after the backup
    EXPECT_EQ(Tree(second), expected);
    // Everything is on the calculator since the restore above, so without an option this would be
    // refused.
    o = Tethra(second.TerminalPath(), {"restore", dest, "--replace"});
    EXPECT_EQ(o.status, 0) << o.err;
    o = Tethra(second.TerminalPath(), {"restore", dest, "--skip-existing"});
    EXPECT_EQ(o.status, 0) << o.err;
    // Skipping all the objects is a success, not a failure: exit 0 with 0 sent.
    EXPECT_EQ(o.out, "2 objects: 0 sent, 2 skipped (on the calculator already)\n");

    // The backup's only path is Str, so with D as the target it meets the D/Str that is already
    // there.
    o = Tethra(second.TerminalPath(), {"restore", (dir_ / "d").string(), "-d", "D"});
    EXPECT_EQ(o.status, 1);  // Str is there
    EXPECT_EQ(Tethra(second.TerminalPath(), {"mkdir", "COPY"}).status, 0);
    o = Tethra(second.TerminalPath(), {"restore", (dir_ / "d").string(), "-d", "COPY"});
    EXPECT_EQ(o.status, 0) << o.err;
    // Str lands directly in COPY with no D between, since the backup's paths start below D.
    EXPECT_EQ(second.Content("COPY", "Str"), Pattern(40, 2));
}

// Reads the whole manifest, lets the edit change it in place and writes it back. The stream is a
// temporary, closed at the end of its statement, so the file is complete before the tool is
// started on it.
void EditManifest(const fs::path& backup, const std::function<void(nlohmann::json&)>& edit) {
    nlohmann::json doc = nlohmann::json::parse(ReadFile(backup / "manifest.json"));
    edit(doc);
    std::ofstream(backup / "manifest.json", std::ios::binary) << doc.dump(2);
}

// Gives a reference into the document, so an edit through it changes the manifest. Adding to the
// objects array can move its elements and leave the reference dangling. A path that is not there
// throws, so that a case cannot go on with an unedited manifest.
nlohmann::json& ObjectEntry(nlohmann::json& doc, const nlohmann::json& path) {
    for (nlohmann::json& e : doc["objects"])
        if (e["path"] == path) return e;
    throw std::runtime_error("no such object");
}

// A backup folder handed on by someone else is refused, with the entry and why, before
// anything is sent and without touching anything outside it; one that was cut short is
// refused unless --partial is given.
TEST_F(BackupCommands, HostileAndIncompleteBackups) {
    sim::VirtualCalculator first(Empty());
    Seed(first);
    // Kept as it is; each case spoils a copy of it.
    const fs::path good = dir_ / "good";
    ASSERT_EQ(Tethra(first.TerminalPath(), {"backup", good.string()}).status, 0);
    // Sits beside the spoiled copy in the same directory, so "../outside/victim" in a manifest
    // leads to a file that really exists.
    const fs::path outside = dir_ / "outside";
    fs::create_directories(outside);
    fs::copy(good / "D", outside / "D");
    std::ofstream(outside / "victim") << "not the backup's";
    // Keyed by path, so files added or removed show as well as changed ones. The nanoseconds of
    // the time stamp stand beside the content so that a rewrite with the same bytes can show too,
    // and lstat takes a link's own time, not its target's.
    const auto outsideState = [&] {
        std::map<std::string, std::string> state;
        for (const auto& item : fs::recursive_directory_iterator(outside)) {
            struct stat st {};
            ::lstat(item.path().c_str(), &st);
            state[item.path().string()] = std::to_string(st.st_mtim.tv_nsec) + " " +
                                          (item.is_regular_file() ? ReadFile(item.path()) : "");
        }
        return state;
    };
    const auto before = outsideState();

    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::vector<std::string> args;  // after "restore BACKUP" or "backup"
        int status;
        std::string text;  // in standard error, or standard output when it succeeds
    } cases[] = {
        {"a ../ path",
         [](const fs::path& b) {
             EditManifest(b,
                          [](auto& d) { ObjectEntry(d, {"Obj"})["file"] = "../outside/victim"; });
         },
         {"restore"},
         1,
         "the object Obj has the file \"../outside/victim\", which leads out of the backup folder"},
        {"a symbolic link for a folder",
         [&](const fs::path& b) {
             // The link leads to a copy of the very folder it replaces, so the bytes behind it
             // match the manifest and only the link itself can be the reason for the refusal.
             fs::remove_all(b / "D");
             fs::create_directory_symlink(outside / "D", b / "D");
         },
         {"restore"},
         1,
         "the folder D has the folder \"D\", but D is a symbolic link"},
        {"a FIFO for a file",
         [](const fs::path& b) {
             // Opening a FIFO for reading normally blocks until a writer comes, so the kind of
             // file has to be found out before it is opened, or the tool would hang.
             fs::remove(b / "Obj");
             ASSERT_EQ(::mkfifo((b / "Obj").c_str(), 0600), 0);
         },
         {"restore"},
         1,
         "the object Obj has the file \"Obj\", but Obj is a FIFO"},
        {"a folder name with a space",
         [](const fs::path& b) {
             // The folder, its file and its manifest entries agree with each other, which leaves
             // the space in the name as the only thing to refuse.
             fs::create_directory(b / "HOME MATH");
             fs::copy(b / "Obj", b / "HOME MATH/Obj");
             EditManifest(b, [](auto& d) {
                 // Parsed, not built from nested braces: that form leaks in clang builds.
                 d["folders"].push_back(
                     nlohmann::json::parse(R"({"path": ["HOME MATH"], "file": "HOME MATH"})"));
                 // A copy and not a reference, because it is pushed into the same array below. The
                 // fields not set here still describe the copied file, whose bytes are Obj's.
                 nlohmann::json o = ObjectEntry(d, {"Obj"});
                 o["path"] = nlohmann::json::parse(R"(["HOME MATH", "Obj"])");
                 o["file"] = "HOME MATH/Obj";
                 d["objects"].push_back(o);
             });
         },
         {"restore", "-d", "TGT"},
         1,
         "tethra: The calculator cannot store under the name HOME MATH: A name cannot hold "
         "spaces; nothing was sent\n"},
        {"cut short",
         [](const fs::path& b) { EditManifest(b, [](auto& d) { d["complete"] = false; }); },
         {"restore"},
         1,
         "holds a backup that was cut short before it was complete (it holds 2 objects of the "
         "calculator's); nothing was sent; add --partial to send the objects it holds\n"},
        {"cut short, --partial",
         [](const fs::path& b) { EditManifest(b, [](auto& d) { d["complete"] = false; }); },
         {"restore", "--partial"},
         0,
         "2 objects: 2 sent\n"},
        {"cut short, verified",
         [](const fs::path& b) { EditManifest(b, [](auto& d) { d["complete"] = false; }); },
         {"backup", "--verify"},
         1,
         "nothing was compared; add --partial to compare the objects it holds\n"},
        {"cut short, verified with --partial",
         [](const fs::path& b) { EditManifest(b, [](auto& d) { d["complete"] = false; }); },
         {"backup", "--verify", "--partial"},
         1,
         "fetched and compared: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path backup = dir_ / "hostile";
        // The path is used again by each case, so what the last one left has to go before the good
        // backup is copied in.
        fs::remove_all(backup);
        fs::copy(good, backup, fs::copy_options::recursive);
        c.make(backup);
        sim::VirtualCalculator calc(Empty());
        // The target for the case with -d, and the only entry on the calculator, which the count
        // of 1 below relies on.
        calc.Put("", sim::Entry{"TGT", true, sim::kDirectoryType, {}, {}});
        std::vector<std::string> args = c.args;
        // The folder goes right after the command word: "restore -d TGT" becomes "restore BACKUP
        // -d TGT".
        args.insert(args.begin() + 1, backup.string());
        const Outcome o = Tethra(calc.TerminalPath(), args);
        EXPECT_EQ(o.status, c.status) << o.err;
        const std::string& shown = o.err.empty() ? o.out : o.err;
        // Both outputs are searched, since a verify prints its summary to standard output even
        // when it exits 1 for the differences.
        EXPECT_NE((o.out + o.err).find(c.text), std::string::npos) << shown;
        // The verify with --partial comes here too. It does get to compare, but finds neither
        // object on a calculator that holds only TGT, so it has nothing to fetch.
        if (c.status != 0) {
            EXPECT_EQ(calc.CommandLettersReceived().find_first_of("GP"), std::string::npos);
            for (const std::string& text : calc.CommandTextsReceived())
                EXPECT_EQ(text.find_first_of("'"), std::string::npos) << text;
            EXPECT_EQ(Tree(calc).size(), 1u);
        }
        // Checked for the successful case as well: a restore has no business outside its backup
        // folder whatever its outcome.
        EXPECT_EQ(outsideState(), before);
    }
    // --partial goes with --verify only: a backup run completes what was cut short.
    EXPECT_EQ(Tethra("/dev/null/none", {"backup", "--partial", good.string()}).status, 2);
}

// On a terminal, one line for the whole job stands for the bars of each object.
// An object the PC cannot keep fails the backup (exit 1) with its name, escaped for the
// terminal; every other object is kept.
TEST_F(BackupCommands, AnObjectThatCannotBeKeptFailsTheBackupWithItsName) {
    // Good objects are put both before and after the bad one, so that giving up at the bad name
    // would show as a missing file.
    sim::VirtualCalculator calc(Empty());
    calc.Put("", sim::Entry{"A", false, sim::kStringType, Pattern(30, 1), {}});
    // Printed as it is, this name would be an escape sequence that sets the terminal's title,
    // which is why the output must show the bytes as \x1b and \x07 in plain text.
    calc.Put("", sim::Entry{"Bad\x1b]0;x\x07", false, sim::kStringType, Pattern(30, 2), {}});
    calc.Put("", sim::Entry{"Z", false, sim::kStringType, Pattern(30, 3), {}});
    const Outcome o = Tethra(calc.TerminalPath(), {"backup", (dir_ / "backup").string()});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("Bad\\x1b]0;x\\x07: not kept (The name holds a control character"),
              std::string::npos)
        << o.out;
    // The lost object still counts in the total: 3 objects, 2 fetched.
    EXPECT_NE(o.out.find("3 objects: 2 fetched\n"), std::string::npos) << o.out;
    EXPECT_EQ(o.err,
              "tethra: 1 object could not be kept on the PC; the backup holds the others and its "
              "manifest lists it\n");
    EXPECT_EQ(ReadFile(dir_ / "backup/A"), Pattern(30, 1));
    EXPECT_EQ(ReadFile(dir_ / "backup/Z"), Pattern(30, 3));
}

TEST_F(BackupCommands, OneProgressLineOnATerminal) {
    sim::VirtualCalculator calc(Empty());
    Seed(calc);
    PtyPeer terminal;
    const Outcome o =
        Tethra(calc.TerminalPath(), {"backup", (dir_ / "b").string()}, terminal.Path());
    ASSERT_EQ(o.status, 0);
    // Each text starts with \r and so draws over the one before it. The number of folders grows as
    // the walk finds them, from 1 of 1 to 2 of 2, while the 1540 bytes are known by the time the
    // first object starts.
    std::string shown = terminal.Take(1 << 20, std::chrono::milliseconds(500));
    // The tree is read first, then the objects go; the same words as the window's.
    for (const char* line :
         {"\rReading folder 1 of 1: the top folder", "\rReading folder 2 of 2: D",
          "\rObject 1 of 2: Obj, 0 of 1540 bytes (0%), about ",
          "\rObject 2 of 2: D/Str, 1540 of 1540 bytes (100%), about 0 s left"})
        EXPECT_NE(shown.find(line), std::string::npos) << line << " in " << shown;
    EXPECT_EQ(shown.find("Copying"), std::string::npos) << shown;  // no bar of its own
}

}  // namespace
