// The mounted calculator used by the programs people use on folders: what they read is what
// the calculator holds, what they write reaches it, and what is known is not asked again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/common/SettledBytes.h"
#include "tests/common/TestFiles.h"
#include "tests/mount/MountFixture.h"

namespace {

namespace fs = std::filesystem;

std::size_t Count(const std::string& text, char c) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

bool Lists(const sim::VirtualCalculator& calc, const std::string& dir, const std::string& name) {
    const std::vector<sim::Entry> entries = calc.List(dir);
    return std::any_of(entries.begin(), entries.end(),
                       [&](const sim::Entry& e) { return e.name == name; });
}

// Every object below `dir` of the calculator, with the path below the mount.
void Objects(const sim::VirtualCalculator& calc, const std::string& dir,
             std::vector<std::pair<std::string, std::string>>& found) {
    for (const sim::Entry& e : calc.List(dir)) {
        const std::string path = dir.empty() ? e.name : dir + "/" + e.name;
        if (e.isDirectory)
            Objects(calc, path, found);
        else
            found.emplace_back(path, e.content);
    }
}

}  // namespace

TEST(MountFiles, SizesAreKnownBeforeAFetchAndEachObjectIsFetchedOnce) {
    sim::VirtualCalculator calc;
    calc.Put("GAMES", {"Big", false, sim::kProgramType, ObjectBytes(6000, 'b'), {}});
    MountedCalculator mount(calc);
    const fs::path dir = mount.Dir();

    const ShellRun listed = Shell("ls -lR $M", dir);
    ASSERT_EQ(listed.status, 0) << listed.output;
    EXPECT_NE(listed.output.find("CHESS/Openings:"), std::string::npos) << listed.output;
    std::vector<std::pair<std::string, std::string>> objects;
    Objects(calc, "", objects);
    for (const auto& [path, content] : objects)
        EXPECT_EQ(fs::file_size(dir / path), content.size()) << path;
    EXPECT_EQ(Count(calc.CommandLettersReceived(), 'G'), 0u);

    // The second look sends nothing at all (counted once the first one's last byte is across).
    const std::uint64_t sent = SettledBytes(calc);
    ASSERT_EQ(Shell("ls -lR $M && stat $M/GAMES/CHESS/Board", dir).status, 0);
    EXPECT_EQ(SettledBytes(calc), sent);

    // Two readers at once, and a copy of the whole folder: every object once, bytes identical.
    TempFolder out;
    const ShellRun read =
        Shell("cat $M/GAMES/Big > " + (out.Path() / "a").string() + " & cat $M/GAMES/Big > " +
                  (out.Path() / "b").string() + "; wait; cp -r $M/GAMES " + out.Path().string(),
              dir);
    ASSERT_EQ(read.status, 0) << read.output;
    EXPECT_EQ(ReadFile(out.Path() / "a"), *calc.Content("GAMES", "Big"));
    EXPECT_EQ(ReadFile(out.Path() / "b"), *calc.Content("GAMES", "Big"));
    std::size_t inGames = 0;
    for (const auto& [path, content] : objects) {
        if (!path.starts_with("GAMES/")) continue;
        ++inGames;
        EXPECT_EQ(ReadFile(out.Path() / path), content) << path;
    }
    EXPECT_EQ(Count(calc.CommandLettersReceived(), 'G'), inGames);

    // Into the calculator: the object holds the file's bytes, and reads back as them.
    const std::string fresh = ObjectBytes(1500, 'f');
    WriteFile(out.Path() / "Fresh", fresh);
    const ShellRun copied = Shell("cp " + (out.Path() / "Fresh").string() + " $M/MATH/", dir);
    ASSERT_EQ(copied.status, 0) << copied.output;
    EXPECT_EQ(calc.Content("MATH", "Fresh"), fresh);
    EXPECT_EQ(ReadFile(dir / "MATH" / "Fresh"), fresh);
    EXPECT_EQ(fs::file_size(dir / "MATH" / "Fresh"), fresh.size());
}

TEST(MountFiles, FolderChangesReachTheCalculatorOrAreRefusedWithTheirErrno) {
    sim::VirtualCalculator calc;
    MountedCalculator mount(calc);
    TempFolder pc;
    const std::string object = (pc.Path() / "object").string();
    WriteFile(object, ObjectBytes(40, 'o'));
    const std::string notes = *calc.Content("", "Notes");
    const std::string tiny = *calc.Content("", "Tiny");
    const std::string xv = *calc.Content("", "Xv");

    struct Case {
        std::string command;
        bool succeeds;
        std::string says;  // in the program's output
        std::function<bool()> holds;
    };
    const Case cases[] = {
        {"mkdir $M/NEWDIR", true, "",
         [&] { return Lists(calc, "", "NEWDIR") && calc.List("NEWDIR").empty(); }},
        {"rmdir $M/EMPTY", true, "", [&] { return !Lists(calc, "", "EMPTY"); }},
        {"rmdir $M/GAMES", false, "Directory not empty", [&] { return Lists(calc, "", "GAMES"); }},
        {"rm $M/Hello", true, "", [&] { return !Lists(calc, "", "Hello"); }},
        {"mv $M/Notes $M/Memo", true, "",
         [&] { return calc.Content("", "Memo") == notes && !Lists(calc, "", "Notes"); }},
        // Across folders the calculator has no move: mv copies and removes.
        {"mv $M/Tiny $M/GAMES/", true, "",
         [&] { return calc.Content("GAMES", "Tiny") == tiny && !Lists(calc, "", "Tiny"); }},
        {"mv $M/Xv $M/FastLib", true, "",
         [&] { return calc.Content("", "FastLib") == xv && !Lists(calc, "", "Xv"); }},
        {"cp " + object + " \"$M/two words\"", false, "Invalid argument",
         [&] { return !Lists(calc, "", "two words"); }},
        // Removed while still open for writing: what is written after goes nowhere.
        {"exec 3>\"$M/Later\" && rm \"$M/Later\" && printf KALIXOB1-object-bytes >&3 && "
         "exec 3>&-",
         true, "", [&] { return !Lists(calc, "", "Later"); }},
        {"mkdir $M/9lives", false, "Invalid argument", [&] { return !Lists(calc, "", "9lives"); }},
        // EINVAL, which mv words in a way of its own.
        {"mv $M/Memo $M/Me.mo", false, "", [&] { return Lists(calc, "", "Memo"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const ShellRun run = Shell(c.command, mount.Dir());
        EXPECT_EQ(run.status == 0, c.succeeds) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        EXPECT_TRUE(c.holds());
    }

    // The free memory shown shrinks by what a new object takes.
    const ShellRun before = Shell("df -B1 --output=avail $M | tail -1", mount.Dir());
    ASSERT_EQ(Shell("cp " + object + " $M/Spent", mount.Dir()).status, 0);
    const ShellRun after = Shell("df -B1 --output=avail $M | tail -1", mount.Dir());
    ASSERT_EQ(before.status, 0) << before.output;
    EXPECT_GT(std::stoll(before.output), std::stoll(after.output) + 30) << after.output;

    // Each refusal's reason is in the server's report.
    ASSERT_EQ(RunTethra({"unmount", mount.Dir().string()}).status, 0);
    const ToolRun server = mount.End();
    EXPECT_NE(server.err.find("two words: A name cannot hold spaces"), std::string::npos)
        << server.err;
    EXPECT_NE(server.err.find("9lives: A name cannot start with a digit"), std::string::npos)
        << server.err;
}

TEST(MountFiles, SavesThroughATemporaryNameAndRsyncBothWays) {
    sim::VirtualCalculator calc;
    MountedCalculator mount(calc);
    const fs::path dir = mount.Dir();
    TempFolder pc;
    const std::string saved = ObjectBytes(90, 's');
    WriteFile(pc.Path() / "saved", saved);

    // What an editor does: write beside the file under a hidden name, then rename it over it;
    // a probe file made and removed at once sends nothing.
    ASSERT_EQ(Shell("ls $M", dir).status, 0);
    const std::string letters = calc.CommandLettersReceived();
    ASSERT_EQ(Shell("touch $M/.probe && rm $M/.probe && cp " + (pc.Path() / "saved").string() +
                        " $M/.Hello.tmp && ls -a $M | grep -qx .Hello.tmp",
                    dir)
                  .status,
              0);
    EXPECT_EQ(calc.CommandLettersReceived(), letters);
    EXPECT_FALSE(Lists(calc, "", ".Hello.tmp"));
    ASSERT_EQ(Shell("mv $M/.Hello.tmp $M/Hello", dir).status, 0);
    EXPECT_EQ(calc.Content("", "Hello"), saved);
    EXPECT_EQ(ReadFile(dir / "Hello"), saved);
    EXPECT_FALSE(fs::exists(dir / ".Hello.tmp"));

    // rsync out, a change on the PC, rsync back: only the change goes, through rsync's own
    // temporary name; once more sends nothing.
    const fs::path out = pc.Path() / "out";
    const ShellRun fetched = Shell("rsync -a $M/GAMES/ " + out.string() + "/", dir);
    ASSERT_EQ(fetched.status, 0) << fetched.output;
    EXPECT_EQ(ReadFile(out / "CHESS" / "Board"), *calc.Content("GAMES/CHESS", "Board"));
    const std::string score = ObjectBytes(30, 'h');
    WriteFile(out / "HiScore", score);
    const std::string tetris = *calc.Content("GAMES", "Tetris");
    const ShellRun back = Shell("rsync -a " + out.string() + "/ $M/GAMES/", dir);
    ASSERT_EQ(back.status, 0) << back.output;
    EXPECT_EQ(calc.Content("GAMES", "HiScore"), score);
    EXPECT_EQ(calc.Content("GAMES", "Tetris"), tetris);
    const std::uint64_t sent = SettledBytes(calc);
    const ShellRun again = Shell("rsync -a --itemize-changes " + out.string() + "/ $M/GAMES/", dir);
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(again.output, "");
    EXPECT_EQ(SettledBytes(calc), sent);
}

TEST(MountFiles, WithVerifyEachObjectSentIsFetchedBack) {
    sim::VirtualCalculator calc;
    MountedCalculator mount(calc, {"--verify"});
    TempFolder pc;
    const std::string bytes = ObjectBytes(700, 'v');
    WriteFile(pc.Path() / "Checked", bytes);
    ASSERT_EQ(Shell("ls $M", mount.Dir()).status, 0);
    const std::size_t before = calc.CommandLettersReceived().size();
    const ShellRun copied =
        Shell("cp " + (pc.Path() / "Checked").string() + " $M/Checked", mount.Dir());
    ASSERT_EQ(copied.status, 0) << copied.output;
    EXPECT_EQ(calc.Content("", "Checked"), bytes);
    const std::string letters = calc.CommandLettersReceived().substr(before);
    const std::size_t put = letters.find('P');
    ASSERT_NE(put, std::string::npos) << letters;
    EXPECT_NE(letters.find('G', put), std::string::npos) << letters;
}
