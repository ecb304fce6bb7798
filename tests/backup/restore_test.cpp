// What a restore refuses, before it sends anything: objects that exist (unless replaced or
// skipped, or as asked), a folder or object in the way, a backup file that does not match its
// manifest.
#include "tests/backup/BackupFixture.h"

using namespace backuptest;

namespace {

// D has to be put before Str, which goes into it. The counts the tests expect are of objects and
// leave the folder out, so a full restore transfers 2, not 3.
void Seed(sim::VirtualCalculator& calc) {
    calc.Put("", Object("Prog", sim::kProgramType, Pattern(300, 1)));
    calc.Put("", sim::Entry{"D", true, sim::kDirectoryType, {}, {}});
    calc.Put("D", Object("Str", sim::kStringType, Pattern(50, 2)));
}

// Texts that would change the calculator: a new folder, or a put's clean-up (a STO).
bool ChangingTextsSent(const sim::VirtualCalculator& calc) {
    for (const std::string& text : calc.CommandTextsReceived())
        if (text.find("CRDIR") != std::string::npos || text.find("STO") != std::string::npos)
            return true;
    return false;
}

// The calculator that was backed up lives only as long as the constructor, so the tests restore
// from the folder alone.
struct Backup {
    TempDir dir;
    Backup() {
        Connected c(Empty());
        Seed(*c.calc);
        RunBackup(c.server, {.top = {}, .destination = dir.path.string()});
    }
};

TEST(BackupRestore, RefusesExistingObjectsUnlessReplace) {
    Backup backup;
    Connected c(Empty());
    Seed(*c.calc);
    // Prog now differs from the backup while D/Str still equals it, so the refusal has to rest on
    // the names being taken and not on other content.
    c.calc->Put("", Object("Prog", sim::kProgramType, "changed since"));
    const TreeMap before = Tree(*c.calc);
    try {
        RunRestore(c.server, {.source = backup.dir.path.string()});
        ADD_FAILURE() << "restored over existing objects";
    } catch (const kalix::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("D/Str, Prog"), std::string::npos) << e.what();
    }
    // The tree alone would not show D/Str being stored again with the bytes it already had, so the
    // commands are checked as well.
    EXPECT_FALSE(ChangingTextsSent(*c.calc));
    EXPECT_EQ(Tree(*c.calc), before);

    // The same connection is used again, so a refused restore has to leave it fit for the next
    // one.
    const TJobResult r =
        RunRestore(c.server, {.source = backup.dir.path.string(), .existing = TExisting::Replace});
    EXPECT_EQ(r.transferred, 2);
    EXPECT_EQ(c.calc->Content("", "Prog"), Pattern(300, 1));
}

// What is done with existing objects, decided by the option or by the question, which hears
// how many of how many exist before anything is sent.
TEST(BackupRestore, ExistingObjectsReplacedSkippedOrCancelledAsAsked) {
    Backup backup;
    const std::string kept = "changed since";
    const struct {
        const char* what;
        TExisting option;
        // The outer layer is empty when no question is set, the inner one when the answer is to
        // cancel. So std::nullopt in the table asks nothing, while std::optional<TExisting>() asks
        // and cancels.
        std::optional<std::optional<TExisting>> answer;  // none: no question
        // Prog exists and D/Str does not, so skipping gives 1 sent and 1 skipped, replacing 2 and
        // 0, and cancelling 0 and 0.
        int sent, skipped;
        bool cancelled;
        std::string prog;  // Prog afterwards
    } cases[] = {
        {"skip existing", TExisting::Skip, std::nullopt, 1, 1, false, kept},
        {"answer: replace all", TExisting::Refuse, TExisting::Replace, 2, 0, false,
         Pattern(300, 1)},
        {"answer: skip existing", TExisting::Refuse, TExisting::Skip, 1, 1, false, kept},
        {"answer: cancel", TExisting::Replace, std::optional<TExisting>(), 0, 0, true, kept},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Connected c(Empty());
        c.calc->Put("", Object("Prog", sim::kProgramType, kept));  // D/Str is missing
        TRestoreOptions options{.source = backup.dir.path.string(), .existing = k.option};
        std::vector<std::string> asked;
        int askedObjects = 0;
        // Starts as true, so the check below fails if the question is never asked.
        bool changedBeforeAnswer = true;
        if (k.answer)
            options.askExisting = [&](const std::vector<std::string>& existing, int objects) {
                asked = existing;
                askedObjects = objects;
                // Looked at inside the callback, because a look after the job could not tell what
                // came before the answer.
                changedBeforeAnswer = ChangingTextsSent(*c.calc);
                return *k.answer;
            };
        const TJobResult r = RunRestore(c.server, options);
        EXPECT_EQ(r.transferred, k.sent);
        EXPECT_EQ(r.skipped, k.skipped);
        EXPECT_EQ(r.cancelled, k.cancelled);
        EXPECT_EQ(c.calc->Content("", "Prog"), k.prog);
        if (k.answer) {
            EXPECT_EQ(asked, std::vector<std::string>{"Prog"});
            EXPECT_EQ(askedObjects, 2);
            EXPECT_FALSE(changedBeforeAnswer);
        }
        // The cancelled case has Replace as its option, so the answer has to win over the option.
        if (k.cancelled) {
            EXPECT_FALSE(ChangingTextsSent(*c.calc));
        } else {
            EXPECT_EQ(c.calc->Content("D", "Str"), Pattern(50, 2));
        }
    }
}

TEST(BackupRestore, RefusesWhatIsInTheWayEvenWithReplace) {
    Backup backup;
    const struct {
        const char* what;
        // Has a name from the backup but is of the other kind, folder for object or object for
        // folder, which Replace does not cover.
        sim::Entry inTheWay;
    } cases[] = {
        {"an object where the backup has a folder", Object("D", sim::kRealType, Pattern(20, 3))},
        {"a folder where the backup has an object",
         sim::Entry{"Prog", true, sim::kDirectoryType, {}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Connected calc(Empty());
        calc.calc->Put("", c.inTheWay);
        EXPECT_THROW(RunRestore(calc.server, {.source = backup.dir.path.string(),
                                              .existing = TExisting::Replace}),
                     kalix::Exception);
        EXPECT_FALSE(ChangingTextsSent(*calc.calc));
    }
}

TEST(BackupRestore, RefusesABackupWhoseFilesDoNotMatchItsManifest) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> damage;
    } cases[] = {
        {"a byte changed",
         [](const fs::path& d) {
             std::string bytes = ReadFile(d / "D/Str");
             // Flipping one bit keeps the file's length, so a comparison of sizes alone would miss
             // it.
             bytes[10] ^= 1;
             WriteFile(d / "D/Str", bytes);
         }},
        {"cut short",
         [](const fs::path& d) { fs::resize_file(d / "Prog", fs::file_size(d / "Prog") - 1); }},
        {"missing", [](const fs::path& d) { fs::remove(d / "Prog"); }},
        {"no manifest", [](const fs::path& d) { fs::remove(d / kManifestName); }},
    };
    const Backup backup;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages a copy of its own, so the damage does not add up.
        TempDir copy;
        fs::copy(backup.dir.path, copy.path, fs::copy_options::recursive);
        c.damage(copy.path);
        // With nothing on the calculator there is no conflict to refuse for, so the exception has
        // to come from the damage.
        Connected empty(Empty());
        EXPECT_THROW(RunRestore(empty.server, {.source = copy.path.string()}), kalix::Exception);
        // Checked before the calculator is even asked.
        EXPECT_TRUE(empty.calc->CommandTextsReceived().empty());
        EXPECT_TRUE(Tree(*empty.calc).empty());
    }
}

}  // namespace
