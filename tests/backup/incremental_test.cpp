// A second backup into the same folder fetches only what changed by listed size or type code,
// or whose file is no longer as fetched; --full fetches all; what left the calculator leaves
// the backup.
#include "tests/backup/BackupFixture.h"

using namespace backuptest;

namespace {

// HOME: Big (2 blocks), Small, D/Mid, D/E (empty folder).
void Seed(sim::VirtualCalculator& calc) {
    calc.Put("", Object("Big", sim::kCodeType, Pattern(2000, 1)));
    calc.Put("", Object("Small", sim::kStringType, Pattern(20, 2)));
    calc.Put("", sim::Entry{"D", true, sim::kDirectoryType, {}, {}});
    calc.Put("D", Object("Mid", sim::kProgramType, Pattern(100, 3)));
    calc.Put("D", sim::Entry{"E", true, sim::kDirectoryType, {}, {}});
}

std::map<std::string, fs::file_time_type> Times(const fs::path& dir) {
    std::map<std::string, fs::file_time_type> times;
    for (const std::string& f : FilesBelow(dir))
        if (f != kManifestName) times[f] = fs::last_write_time(dir / f);
    return times;
}

TEST(BackupIncremental, FetchesOnlyWhatChanged) {
    TempDir dir;
    Connected c(Empty());
    Seed(*c.calc);
    const TBackupOptions options{.top = {}, .destination = dir.path.string()};

    RecordingProgress progress;
    TJobResult r = RunBackup(c.server, options, &progress);
    EXPECT_EQ(r.transferred, 3);
    ASSERT_TRUE(Consistent(dir.path));
    // The whole job's progress: objects 1 to 3, bytes growing to the total.
    ASSERT_FALSE(progress.reports.empty());
    const TJobProgress& last = progress.reports.back();
    EXPECT_EQ(last.objects, 3);
    EXPECT_EQ(last.object, 3);
    EXPECT_EQ(last.bytesTotal, 2000 + 20 + 100);
    EXPECT_EQ(last.bytesDone, last.bytesTotal);
    for (std::size_t i = 1; i < progress.reports.size(); ++i) {
        EXPECT_GE(progress.reports[i].bytesDone, progress.reports[i - 1].bytesDone);
        EXPECT_GE(progress.reports[i].object, progress.reports[i - 1].object);
    }

    const auto before = Times(dir.path);
    r = RunBackup(c.server, options);
    EXPECT_EQ(r.transferred, 0);
    EXPECT_EQ(r.unchanged, 3);
    EXPECT_EQ(Times(dir.path), before);  // not even written again
    ASSERT_TRUE(Consistent(dir.path));

    c.calc->Put("", Object("Big", sim::kCodeType, Pattern(2100, 5)));    // another size
    c.calc->Put("D", Object("Mid", sim::kStringType, Pattern(100, 6)));  // another type
    c.calc->Put("", Object("New", sim::kRealType, Pattern(30, 7)));      // new
    fs::remove(dir.path / "Small");                                      // file gone
    c.server.ChangeDir("\\D");
    c.server.DeleteObject("E");  // a folder that left the calculator
    r = RunBackup(c.server, options);
    EXPECT_EQ(r.transferred, 4);
    EXPECT_EQ(r.unchanged, 0);
    ASSERT_TRUE(Consistent(dir.path));
    EXPECT_EQ(ReadFile(dir.path / "Big"), Pattern(2100, 5));
    EXPECT_EQ(ReadFile(dir.path / "D/Mid"), Pattern(100, 6));
    EXPECT_EQ(ReadFile(dir.path / "Small"), Pattern(20, 2));
    EXPECT_FALSE(fs::exists(dir.path / "D/E"));

    // An object gone from the calculator goes from the backup.
    c.server.ChangeDir("\\");
    c.server.DeleteObject("New");
    r = RunBackup(c.server, options);
    EXPECT_EQ(r.transferred, 0);
    EXPECT_FALSE(fs::exists(dir.path / "New"));
    ASSERT_TRUE(Consistent(dir.path));

    // A file changed on the PC no longer matches its manifest: fetched again.
    WriteFile(dir.path / "D/Mid", "tampered");
    r = RunBackup(c.server, options);
    EXPECT_EQ(r.transferred, 1);
    EXPECT_EQ(ReadFile(dir.path / "D/Mid"), Pattern(100, 6));

    r = RunBackup(c.server, {.top = {}, .destination = dir.path.string(), .full = true});
    EXPECT_EQ(r.transferred, 3);
    ASSERT_TRUE(Consistent(dir.path));
}

// A folder that is not a backup is not written into.
TEST(BackupIncremental, RefusesAFolderThatHoldsSomethingElse) {
    TempDir dir;
    WriteFile(dir.path / "thesis.txt", "mine");
    Connected c(Empty());
    Seed(*c.calc);
    EXPECT_THROW(RunBackup(c.server, {.top = {}, .destination = dir.path.string()}),
                 kalix::Exception);
    EXPECT_EQ(FilesBelow(dir.path), std::set<std::string>{"thesis.txt"});
}

}  // namespace
