// The window core's backup of the whole calculator: the folders it has read show at once while
// it runs and after it, with nothing sent for them; one cut short says how far it came and that
// another run into the same folder finishes it.
#include "tests/window/CoreFixture.h"

namespace windowtest {
namespace {

using kalix::session::Folder;

class BackupTest : public CoreTest {};

// Every folder of the calculator below `dir` ("" the top), as the session names it.
void FoldersOf(const sim::VirtualCalculator& calc, const std::string& dir, const Folder& folder,
               std::vector<Folder>& out, int& objects, std::string* last = nullptr) {
    out.push_back(folder);
    if (last) *last = dir;
    for (const sim::Entry& e : calc.List(dir)) {
        if (!e.isDirectory) {
            ++objects;
            continue;
        }
        Folder inside = folder;
        inside.push_back(e.name);
        FoldersOf(calc, dir.empty() ? e.name : dir + "/" + e.name, inside, out, objects, last);
    }
}

TEST_F(BackupTest, FoldersTheBackupReadShowAtOnceWhileItRunsAndAfterIt) {
    Connect();
    std::vector<Folder> folders;
    int objects = 0;
    std::string last;
    FoldersOf(*calc, "", {}, folders, objects, &last);
    ASSERT_GT(folders.size(), 2u);
    TempDir dir;
    core->BackUp(dir.path.string());
    // The backup reads every folder before its first object.
    queue.RunUntil([&] { return core->Session()->CachedListing(folders.back()) || !core->Busy(); });
    ASSERT_TRUE(core->Busy()) << "the backup ended before it was looked at: " << core->StatusText();
    core->ShowFolder(folders.back());
    EXPECT_EQ(core->State(), FolderState::Listed) << "a folder the backup read waits for it";
    EXPECT_EQ(core->Rows().size(), calc->List(last).size());
    Settle();
    EXPECT_EQ(core->StatusText(), "Backed up " + std::to_string(objects) + " objects (" +
                                      std::to_string(objects) + " fetched)");
    EXPECT_TRUE(heard.failures.empty());

    // Afterwards every folder is still known: showing it sends nothing.
    const std::uint64_t sent = SettledBytes();
    for (const Folder& folder : folders) {
        core->ShowFolder(folder);
        EXPECT_EQ(core->State(), FolderState::Listed) << folder.size();
    }
    Settle();
    EXPECT_EQ(SettledBytes(), sent);
}

TEST_F(BackupTest, ABackupCutShortSaysHowFarItCameAndThatAnotherRunFinishesIt) {
    Connect();
    std::vector<Folder> folders;
    int objects = 0;
    FoldersOf(*calc, "", {}, folders, objects);
    // An object's transfer after the second loses the line after its first block.
    calc->InjectFault(sim::Fault::LineDrop, 1, 2);
    TempDir dir;
    core->BackUp(dir.path.string());
    Settle();
    // N: the objects that arrived whole, which the folder holds.
    int arrived = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir.path))
        arrived += e.is_regular_file() && e.path().filename() != "manifest.json";
    EXPECT_GE(arrived, 2);
    EXPECT_LT(arrived, objects);
    EXPECT_EQ(core->StatusText(), "The backup is incomplete: " + std::to_string(arrived) + " of " +
                                      std::to_string(objects) +
                                      " objects. Back up into the same folder again to finish it.");
    EXPECT_EQ(heard.failures.size(), 1u);
}

// A restore refuses a folder without a backup before anything is sent, and asks about the
// objects the calculator holds; a window closed while it asks lets the line go.
TEST_F(BackupTest, ARestoreRefusesAFolderWithoutABackupAndAsksAboutObjectsThatExist) {
    Connect();
    TempDir empty;
    core->Restore(empty.path.string());
    Settle();
    ASSERT_EQ(heard.failures.size(), 1u);
    EXPECT_EQ(heard.failures[0].Kind(), ErrorKind::Refused);
    EXPECT_NE(core->StatusText().find("holds no backup: its manifest is missing"),
              std::string::npos)
        << core->StatusText();

    TempDir dir;
    core->BackUp(dir.path.string());
    Settle();
    int objects = 0;
    std::vector<Folder> folders;
    FoldersOf(*calc, "", {}, folders, objects);
    const auto ask = [&] {
        core->Restore(dir.path.string());
        Settle();
        ASSERT_TRUE(core->PendingQuestion());
        EXPECT_EQ(core->PendingQuestion()->kind, QuestionKind::RestoreExisting);
        EXPECT_EQ(core->PendingQuestion()->names.size(), static_cast<std::size_t>(objects));
        EXPECT_EQ(
            core->PendingQuestion()->text.rfind(std::to_string(objects) + " of the backup's " +
                                                    std::to_string(objects) + " objects",
                                                0),
            0u)
            << core->PendingQuestion()->text;
    };
    // Changed since the backup: a cancelled restore leaves it so.
    const sim::Entry changed = calc->List("").front();
    ASSERT_FALSE(changed.isDirectory);
    calc->Put("", sim::Entry{changed.name, false, changed.typeCode, "changed", {}});
    ask();
    Answer(ChoiceKind::Cancel);
    EXPECT_EQ(core->StatusText(), "Restore cancelled");
    EXPECT_EQ(calc->Content("", changed.name), "changed");

    // Closed while it asks: the session's worker waited for the answer; it ends and lets the
    // port go, so that another window connects to it.
    ask();
    core.reset();
    core = std::make_unique<WindowCore>(
        [this](std::function<void()> call) { queue.Post(std::move(call)); }, heard);
    heard.core = core.get();
    Connect();
}

}  // namespace
}  // namespace windowtest
