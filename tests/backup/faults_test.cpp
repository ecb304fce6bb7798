// A fault in the middle of a backup (a corrupt block, the calculator's cancel, a line that
// drops, the user's cancel) leaves a folder that holds exactly the objects that arrived whole,
// as its manifest says, and the next run completes it.
#include "tests/backup/BackupFixture.h"

using namespace backuptest;

namespace {

constexpr int kObjects = 5;

// Objects of two blocks each, so a fault can strike after the first.
void Seed(sim::VirtualCalculator& calc) {
    calc.Put("", sim::Entry{"SUB", true, sim::kDirectoryType, {}, {}});
    for (int i = 0; i < kObjects; ++i)
        calc.Put(i % 2 ? "SUB" : "",
                 Object("Obj" + std::to_string(i), sim::kCodeType, Pattern(1500 + 10 * i, i)));
}

struct Case {
    const char* what;
    std::optional<sim::Fault> fault;  // none: the user cancels
    bool completes;                   // the run goes through despite it
    int count = 1;                    // occasions of the fault
};

TEST(BackupFaults, ABackupCutShortIsConsistentAndTheNextRunCompletesIt) {
    const Case cases[] = {
        {"corrupt block", sim::Fault::CorruptBlock, true},  // sent again, taken whole
        // The calculator gives the object up; on the line thus shown noisy it is fetched again.
        {"every sending of a block spoiled", sim::Fault::CorruptBlock, true, 11},
        {"calculator's cancel", sim::Fault::Cancel, false},
        {"line drop", sim::Fault::LineDrop, false},
        {"user's cancel", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const TBackupOptions options{.top = {}, .destination = dir.path.string()};
        int fetchedBefore = 0;
        {
            Connected first(Empty());
            Seed(*first.calc);
            RecordingProgress progress;
            if (c.fault) {
                progress.atObjectStart = [&](int object) {
                    if (object == 3) first.calc->InjectFault(*c.fault, c.count);
                };
            } else {
                progress.cancelAt = 3;
            }
            bool raised = false;
            TJobResult r;
            try {
                r = RunBackup(first.server, options, &progress);
            } catch (const kalix::Exception&) {
                raised = true;
            }
            EXPECT_EQ(raised, c.fault && !c.completes);
            EXPECT_EQ(r.cancelled, !c.fault);
            ASSERT_TRUE(Consistent(dir.path));
            const auto manifest = ReadManifest((dir.path / kManifestName).string());
            ASSERT_TRUE(manifest);
            fetchedBefore = static_cast<int>(manifest->objects.size());
            EXPECT_EQ(fetchedBefore, c.completes ? kObjects : 2);
        }
        // The calculator again, on a line of its own (the dropped one is gone); a quick run
        // fetches only what is missing.
        Connected again(Empty());
        Seed(*again.calc);
        TBackupOptions quick = options;
        quick.quick = true;
        const TJobResult r = RunBackup(again.server, quick);
        EXPECT_EQ(r.transferred, kObjects - fetchedBefore);
        EXPECT_EQ(r.kept, fetchedBefore);
        ASSERT_TRUE(Consistent(dir.path));
        for (int i = 0; i < kObjects; ++i) {
            const std::string file = (i % 2 ? "SUB/Obj" : "Obj") + std::to_string(i);
            EXPECT_EQ(ReadFile(dir.path / file), Pattern(1500 + 10 * i, i)) << file;
        }
    }
}

}  // namespace
