// A verify compares the calculator with a backup, object by object and byte by byte, and
// changes neither: every kind of difference is found, and an unchanged calculator has none.
#include "tests/backup/BackupFixture.h"

using namespace backuptest;

namespace {

// HOME: Big (2 blocks), Small, Gone, D/Mid, D/E (empty folder).
void Seed(sim::VirtualCalculator& calc) {
    calc.Put("", Object("Big", sim::kCodeType, Pattern(2000, 1)));
    calc.Put("", Object("Small", sim::kStringType, Pattern(20, 2)));
    calc.Put("", Object("Gone", sim::kRealType, Pattern(15, 4)));
    calc.Put("", sim::Entry{"D", true, sim::kDirectoryType, {}, {}});
    calc.Put("D", Object("Mid", sim::kProgramType, Pattern(100, 3)));
    calc.Put("D", sim::Entry{"E", true, sim::kDirectoryType, {}, {}});
}

std::vector<std::string> Found(const TJobResult& r) {
    std::vector<std::string> found;
    for (const TDifference& d : r.differences) found.push_back(d.path + ": " + KindText(d.kind));
    return found;
}

// Texts after the first `from` that would change the calculator.
bool ChangingTextsSince(const sim::VirtualCalculator& calc, std::size_t from) {
    const std::vector<std::string> texts = calc.CommandTextsReceived();
    for (std::size_t i = from; i < texts.size(); ++i)
        if (const std::string& text = texts[i]; text.find("CRDIR") != std::string::npos ||
                                                text.find("STO") != std::string::npos ||
                                                text.find("PURGE") != std::string::npos)
            return true;
    return false;
}

std::map<std::string, std::string> Contents(const fs::path& dir) {
    std::map<std::string, std::string> contents;
    for (const std::string& f : FilesBelow(dir)) contents[f] = ReadFile(dir / f);
    return contents;
}

TEST(BackupVerify, FindsEveryKindOfDifferenceAndChangesNothing) {
    TempDir dir;
    Connected c(Empty());
    Seed(*c.calc);
    ASSERT_EQ(RunBackup(c.server, {.top = {}, .destination = dir.path.string()}).transferred, 4);

    const TBackupOptions verify{.top = {}, .destination = dir.path.string(), .verify = true};
    TJobResult r = RunBackup(c.server, verify);
    EXPECT_EQ(Found(r), std::vector<std::string>{});
    EXPECT_EQ(r.objects, 4);
    EXPECT_EQ(r.transferred, 4);  // every object fetched to compare

    c.calc->Put("D", Object("Mid", sim::kProgramType, Pattern(100, 9)));  // same size
    c.calc->Put("", Object("Small", sim::kRealType, Pattern(20, 2)));     // another type
    c.calc->Put("", Object("Big", sim::kCodeType, Pattern(2010, 1)));     // another size
    c.calc->Put("", Object("New", sim::kStringType, Pattern(30, 5)));
    c.calc->Put("", sim::Entry{"F", true, sim::kDirectoryType, {}, {}});
    c.server.ChangeDir("\\");
    c.server.DeleteObject("Gone");
    c.server.ChangeDir("\\D");
    c.server.DeleteObject("E");
    c.calc->Put("", Object("Tiny", sim::kStringType, Pattern(12, 6)));
    {
        std::string bytes = ReadFile(dir.path / "Small");  // damaged on the PC as well
        bytes[3] ^= 1;
        WriteFile(dir.path / "Small", bytes);
    }
    const auto files = Contents(dir.path);
    const std::size_t textsBefore = c.calc->CommandTextsReceived().size();

    r = RunBackup(c.server, verify);
    EXPECT_EQ(Found(r), (std::vector<std::string>{
                            "Big: changed",
                            "D/E/: missing on the calculator",
                            "D/Mid: changed",
                            "F/: new on the calculator",
                            "Gone: missing on the calculator",
                            "New: new on the calculator",
                            "Small: damaged in the backup",
                            "Small: changed",
                            "Tiny: new on the calculator",
                        }));
    for (const TDifference& d : r.differences) {
        if (d.path == "D/Mid") {
            EXPECT_EQ(d.detail, "other bytes at the same size");
        }
    }
    EXPECT_EQ(r.transferred, 1);  // only D/Mid's listing matches the backup
    EXPECT_EQ(Contents(dir.path), files);
    EXPECT_FALSE(ChangingTextsSince(*c.calc, textsBefore));
}

// A restore's verify compares the backup with the folder it would go into; a folder that holds
// no backup is refused.
TEST(BackupVerify, ARestoresVerifyComparesWithItsTarget) {
    TempDir dir;
    Connected original;  // the demo tree
    RunBackup(original.server, {.top = {"GAMES", "CHESS"}, .destination = dir.path.string()});

    TJobResult r = RunRestore(original.server, {.source = dir.path.string(), .verify = true});
    EXPECT_EQ(Found(r), std::vector<std::string>{});
    EXPECT_EQ(r.transferred, 4);

    r = RunRestore(original.server,
                   {.source = dir.path.string(), .target = TCalcPath{"GAMES"}, .verify = true});
    EXPECT_FALSE(r.differences.empty());
    for (const TDifference& d : r.differences) EXPECT_EQ(d.path.rfind("GAMES/", 0), 0u) << d.path;

    TempDir empty;
    EXPECT_THROW(RunRestore(original.server, {.source = empty.path.string(), .verify = true}),
                 kalix::Exception);
    EXPECT_THROW(
        RunBackup(original.server, {.top = {}, .destination = empty.path.string(), .verify = true}),
        kalix::Exception);
    EXPECT_TRUE(FilesBelow(empty.path).empty());
}

}  // namespace
