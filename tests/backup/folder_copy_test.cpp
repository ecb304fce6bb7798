// Whole folders copied from the calculator to the PC and back, as copy, drag and paste do.
#include "tests/backup/BackupFixture.h"

using namespace backuptest;

namespace {

// A round trip: the seeded calculator's GAMES goes to the PC, then from there to an empty
// calculator, whose tree must equal the first one's.
TEST(BackupFolderCopy, BothWays) {
    TempDir dir;
    Connected demo;
    RecordingProgress progress;
    const TJobResult from =
        CopyFolderFromCalculator(demo.server, {"GAMES"}, dir.path.string(), &progress);
    EXPECT_EQ(from.transferred, 6);
    EXPECT_EQ(FilesBelow(dir.path),
              (std::set<std::string>{"GAMES/Tetris", "GAMES/HiScore", "GAMES/CHESS/Board",
                                     "GAMES/CHESS/Move", "GAMES/CHESS/Openings/Sicilian",
                                     "GAMES/CHESS/Openings/ruyLopez"}));
    // Compared through Fetched because an object under 9 bytes arrives padded: 5 bytes come as 9,
    // the last four 0x00.
    EXPECT_EQ(ReadFile(dir.path / "GAMES/CHESS/Board"),
              Fetched(*demo.calc->Content("GAMES/CHESS", "Board")));
    EXPECT_EQ(progress.reports.back().bytesDone, progress.reports.back().bytesTotal);

    Connected empty(Empty());
    const TJobResult to =
        CopyFolderToCalculator(empty.server, (dir.path / "GAMES").string(), {}, false);
    EXPECT_EQ(to.transferred, 6);
    // Tree names entries relative to GAMES and leaves GAMES itself out, so the prefix and the
    // folder's own entry are added here. Contents are the originals, without Fetched, so any fill
    // gained on the way out must be gone again.
    TreeMap expected;
    for (const auto& [path, entry] : Tree(*demo.calc, "GAMES")) expected["GAMES/" + path] = entry;
    expected["GAMES"] = {sim::kDirectoryType, ""};
    EXPECT_EQ(Tree(*empty.calc), expected);

    // Again: the objects are there now.
    EXPECT_THROW(CopyFolderToCalculator(empty.server, (dir.path / "GAMES").string(), {}, false),
                 kalix::Exception);
    // With the last argument true, objects already there are replaced, so all six are sent again.
    EXPECT_EQ(
        CopyFolderToCalculator(empty.server, (dir.path / "GAMES").string(), {}, true).transferred,
        6);
}

// PC names the calculator cannot store under are refused before anything is sent.
TEST(BackupFolderCopy, RefusesPcNamesTheCalculatorCannotTake) {
    // In turn: a dot, a space, a leading digit, and the euro sign, which Latin-1 lacks.
    const char* cases[] = {"notes.txt", "two words", "1st", "\xE2\x82\xAC"};
    for (const char* name : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        fs::create_directories(dir.path / "FOLDER");
        // A valid neighbour: had sending begun before every name was checked, Good or FOLDER
        // itself could show up in the tree below.
        WriteFile(dir.path / "FOLDER" / "Good", Pattern(20, 1));
        WriteFile(dir.path / "FOLDER" / name, Pattern(20, 2));
        Connected empty(Empty());
        EXPECT_THROW(
            CopyFolderToCalculator(empty.server, (dir.path / "FOLDER").string(), {}, false),
            kalix::Exception);
        EXPECT_TRUE(Tree(*empty.calc).empty());
    }
}

}  // namespace
