// A backup into a folder that holds one: by default every object is fetched again, so an
// object changed at the same size is caught; a quick run keeps what the listing shows
// unchanged and says so; what left the calculator leaves the backup; a folder that is no
// backup, or a file, is refused.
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

TManifestObject InManifest(const fs::path& dir, const TCalcPath& path) {
    const auto manifest = ReadManifest((dir / kManifestName).string());
    const TManifestObject* o = manifest ? manifest->Find(path) : nullptr;
    return o ? *o : TManifestObject{};
}

TEST(BackupIncremental, EveryObjectIsFetchedAgainAndASameSizeChangeIsCaught) {
    TempDir dir;
    Connected c(Empty());
    Seed(*c.calc);
    const TBackupOptions options{.top = {}, .destination = dir.path.string()};

    RecordingProgress progress;
    TJobResult r = RunBackup(c.server, options, &progress);
    EXPECT_EQ(r.transferred, 3);
    ASSERT_TRUE(Consistent(dir.path));
    EXPECT_FALSE(InManifest(dir.path, {"D", "Mid"}).fetched.empty());

    // The tree is read first, folder by folder, then the objects go one by one; the bytes
    // grow to the total and each object's bar ends full.
    ASSERT_FALSE(progress.reports.empty());
    std::vector<std::string> read;
    for (const TJobProgress& p : progress.reports)
        if (p.phase == TJobPhase::Reading)
            read.push_back(std::to_string(p.step) + "/" + std::to_string(p.steps) + " " +
                           p.current);
    EXPECT_EQ(read, (std::vector<std::string>{"1/1 ", "2/2 D", "3/3 D/E"}));
    const TJobProgress& last = progress.reports.back();
    EXPECT_EQ(last.phase, TJobPhase::Transferring);
    EXPECT_EQ(last.objects, 3);
    EXPECT_EQ(last.object, 3);
    EXPECT_EQ(last.bytesTotal, 2000 + 20 + 100);
    EXPECT_EQ(last.bytesDone, last.bytesTotal);
    EXPECT_EQ(last.secondsLeft, 0);
    std::set<int> filled;
    for (std::size_t i = 1; i < progress.reports.size(); ++i) {
        const TJobProgress& p = progress.reports[i];
        EXPECT_GE(p.bytesDone, progress.reports[i - 1].bytesDone);
        EXPECT_GE(p.object, progress.reports[i - 1].object);
        EXPECT_FALSE(p.phase == TJobPhase::Reading &&
                     progress.reports[i - 1].phase == TJobPhase::Transferring);
        if (p.object > 0 && p.stage == TObjectStage::Done && p.objectBytesDone == p.objectBytes)
            filled.insert(p.object);
    }
    EXPECT_EQ(filled, (std::set<int>{1, 2, 3}));

    // Other bytes at the same size and type: the listing shows nothing, the next backup
    // still has them.
    c.calc->Put("D", Object("Mid", sim::kProgramType, Pattern(100, 9)));
    r = RunBackup(c.server, options);
    EXPECT_EQ(r.transferred, 3);
    EXPECT_EQ(r.kept, 0);
    EXPECT_EQ(ReadFile(dir.path / "D/Mid"), Pattern(100, 9));
    ASSERT_TRUE(Consistent(dir.path));
}

TEST(BackupIncremental, QuickKeepsWhatTheListingShowsUnchanged) {
    TempDir dir;
    Connected c(Empty());
    Seed(*c.calc);
    const TBackupOptions quick{.top = {}, .destination = dir.path.string(), .quick = true};

    TJobResult r = RunBackup(c.server, quick);  // nothing to keep yet
    EXPECT_EQ(r.transferred, 3);
    const std::string fetchedAt = InManifest(dir.path, {"Big"}).fetched;

    // An unchanged calculator: nothing fetched, not even written again, all three kept.
    const auto before = Times(dir.path);
    r = RunBackup(c.server, quick);
    EXPECT_EQ(r.objects, 3);
    EXPECT_EQ(r.transferred, 0);
    EXPECT_EQ(r.kept, 3);
    EXPECT_EQ(Times(dir.path), before);
    EXPECT_EQ(InManifest(dir.path, {"Big"}).fetched, fetchedAt);  // when its bytes came
    ASSERT_TRUE(Consistent(dir.path));

    // What a quick run cannot see: other bytes at the same size stay as they were.
    c.calc->Put("D", Object("Mid", sim::kProgramType, Pattern(100, 9)));
    r = RunBackup(c.server, quick);
    EXPECT_EQ(r.kept, 3);
    EXPECT_EQ(ReadFile(dir.path / "D/Mid"), Pattern(100, 3));

    c.calc->Put("", Object("Big", sim::kCodeType, Pattern(2100, 5)));    // another size
    c.calc->Put("D", Object("Mid", sim::kStringType, Pattern(100, 6)));  // another type
    c.calc->Put("", Object("New", sim::kRealType, Pattern(30, 7)));      // new
    fs::remove(dir.path / "Small");                                      // file gone
    c.server.ChangeDir("\\D");
    c.server.DeleteObject("E");  // a folder that left the calculator
    r = RunBackup(c.server, quick);
    EXPECT_EQ(r.transferred, 4);
    EXPECT_EQ(r.kept, 0);
    ASSERT_TRUE(Consistent(dir.path));
    EXPECT_EQ(ReadFile(dir.path / "Big"), Pattern(2100, 5));
    EXPECT_EQ(ReadFile(dir.path / "D/Mid"), Pattern(100, 6));
    EXPECT_EQ(ReadFile(dir.path / "Small"), Pattern(20, 2));
    EXPECT_FALSE(fs::exists(dir.path / "D/E"));

    // An object gone from the calculator goes from the backup.
    c.server.ChangeDir("\\");
    c.server.DeleteObject("New");
    r = RunBackup(c.server, quick);
    EXPECT_EQ(r.transferred, 0);
    EXPECT_FALSE(fs::exists(dir.path / "New"));
    ASSERT_TRUE(Consistent(dir.path));

    // A file changed on the PC no longer matches its manifest: fetched again.
    WriteFile(dir.path / "D/Mid", "tampered");
    r = RunBackup(c.server, quick);
    EXPECT_EQ(r.transferred, 1);
    EXPECT_EQ(ReadFile(dir.path / "D/Mid"), Pattern(100, 6));
}

// A destination that is no place for a backup is refused before the calculator is asked, and
// nothing is written into it.
TEST(BackupIncremental, RefusesAFileAndAFolderThatHoldsSomethingElse) {
    TempDir dir;
    WriteFile(dir.path / "notes.txt", "mine");
    fs::create_directory(dir.path / "thesis");
    WriteFile(dir.path / "thesis/chapter1", "mine too");
    const struct {
        const char* destination;
        const char* says;
    } cases[] = {
        {"notes.txt", "notes.txt is a file, not a folder"},
        {"thesis", "thesis is not empty and holds no backup"},
    };
    Connected c(Empty());
    Seed(*c.calc);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.destination);
        try {
            RunBackup(c.server, {.top = {}, .destination = (dir.path / k.destination).string()});
            ADD_FAILURE() << "not refused";
        } catch (const kalix::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(k.says), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(FilesBelow(dir.path), (std::set<std::string>{"notes.txt", "thesis/chapter1"}));
    EXPECT_EQ(ReadFile(dir.path / "notes.txt"), "mine");
    EXPECT_TRUE(c.calc->CommandTextsReceived().empty());
}

}  // namespace
