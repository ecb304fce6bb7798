// The folder a window shows, its rows and what the commands may do, as the core holds them.
#include "tests/window/CoreFixture.h"

namespace windowtest {
namespace {

using FoldersTest = CoreTest;

TEST_F(FoldersTest, ConnectingShowsTheTopFolderTheVersionAndTheFreeMemory) {
    EXPECT_FALSE(core->Connected());
    EXPECT_EQ(core->Title(), "Corvane Kalix Tethra Kit");
    Connect();
    EXPECT_EQ(core->Info().port, calc->TerminalPath());
    // An empty path is the top folder. Shown() is compared with ASSERT because the rows looked up
    // below belong to that folder.
    ASSERT_EQ(core->Shown(), Folder{});
    EXPECT_EQ(core->State(), FolderState::Listed);
    EXPECT_TRUE(RowOf("Hello"));
    EXPECT_TRUE(RowOf("GAMES"));
    EXPECT_EQ(core->StatusText(), "Kalix XModem server 2.1");
    // rfind from position 0 can match only at the start, so this checks the prefix. The figure
    // after it is left open.
    EXPECT_EQ(core->MemoryText().rfind("Free mem: ", 0), 0u) << core->MemoryText();
    EXPECT_EQ(core->Title(), "Corvane Kalix \u2013 Corvane Kalix Tethra Kit");
    EXPECT_TRUE(heard.failures.empty());
}

TEST_F(FoldersTest, AFolderBeingReadShowsItsOwnNameAndNoOtherFoldersRows) {
    Connect();
    // Selects everything first, so that the count of 0 below shows that changing folders drops the
    // selection.
    core->SelectAll();
    // The queue is not run until Settle, so the checks in between see the core as ShowFolder left
    // it, before any listing has come back.
    core->ShowFolder({"GAMES"});
    // At once, before the line has answered: nothing of the top folder is left.
    EXPECT_EQ(core->Shown(), (Folder{"GAMES"}));
    EXPECT_EQ(core->State(), FolderState::Reading);
    EXPECT_TRUE(core->Rows().empty());
    EXPECT_EQ(core->SelectedCount(), 0u);
    EXPECT_EQ(core->EmptyText(), "Reading GAMES\u2026");
    EXPECT_EQ(core->Title(), "GAMES \u2013 Corvane Kalix Tethra Kit");
    Settle();
    EXPECT_EQ(core->State(), FolderState::Listed);
    EXPECT_TRUE(RowOf("Tetris"));
    EXPECT_FALSE(RowOf("Hello"));
    EXPECT_EQ(core->EmptyText(), "");

    // No rows can mean a folder still being read or one with nothing in it. EmptyText tells the
    // two apart, and it is blank once there are rows to show.
    core->ShowFolder({"EMPTY"});
    Settle();
    EXPECT_TRUE(core->Rows().empty());
    EXPECT_EQ(core->EmptyText(), "This folder is empty");

    // A folder read before shows at once, without the line.
    const std::uint64_t sent = SettledBytes();
    // There is no Settle before the checks here: the rows must be there when ShowFolder returns.
    // The equal byte counts then show that no read followed in the background either.
    core->ShowFolder({"GAMES"});
    EXPECT_EQ(core->State(), FolderState::Listed);
    EXPECT_TRUE(RowOf("Tetris"));
    EXPECT_FALSE(core->Busy());
    EXPECT_EQ(SettledBytes(), sent);
}

TEST_F(FoldersTest, AListingThatArrivesForAnotherFolderLeavesTheShownOneAlone) {
    Connect();
    // Both requests are made before the queue runs, so the listing of GAMES arrives when MATH is
    // already the folder shown.
    core->ShowFolder({"GAMES"});
    // The user moves on before GAMES has been read.
    core->ShowFolder({"MATH"});
    Settle();
    EXPECT_EQ(core->Shown(), (Folder{"MATH"}));
    EXPECT_TRUE(RowOf("Primes"));
    EXPECT_FALSE(RowOf("Tetris"));
    // GAMES was read all the same, for the tree.
    EXPECT_TRUE(core->Listed({"GAMES"}).has_value());
}

TEST_F(FoldersTest, OpenRowAndUpMoveThroughFolders) {
    Connect();
    // OpenRow takes an index into the rows shown now, so each index is looked up again after the
    // folder has changed.
    core->OpenRow(*RowOf("GAMES"));
    Settle();
    core->OpenRow(*RowOf("CHESS"));
    Settle();
    EXPECT_EQ(core->Shown(), (Folder{"GAMES", "CHESS"}));
    core->OpenRow(*RowOf("Board"));  // an object opens nothing
    EXPECT_EQ(core->Shown(), (Folder{"GAMES", "CHESS"}));
    // Needs no Settle: GAMES was read on the way down, so its rows are back at once.
    core->GoUp();
    EXPECT_EQ(core->Shown(), (Folder{"GAMES"}));
    EXPECT_TRUE(RowOf("Tetris"));
}

TEST_F(FoldersTest, CommandsFollowTheConnectionAndTheSelectionWithAReason) {
    struct Case {
        Command command;
        bool enabled;
        const char* reason;
    };
    // Compares the reason as well as the flag; an enabled command must carry an empty reason.
    // EXPECT lets the remaining cases run after a mismatch, and the message gives the stage and
    // the command's number.
    const auto check = [&](const char* when, std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            const CommandState state = core->State(c.command);
            EXPECT_EQ(state.enabled, c.enabled) << when << ", command " << int(c.command);
            EXPECT_EQ(state.reason, c.reason) << when << ", command " << int(c.command);
        }
    };
    // Reconnect and BackUpAll are open without a connection, while the others name the missing
    // calculator as their reason.
    check("not connected", {{Command::NewFolder, false, "No calculator is connected"},
                            {Command::Refresh, false, "No calculator is connected"},
                            {Command::OpenAsFolder, false, "No calculator is connected"},
                            {Command::Reconnect, true, ""},
                            {Command::BackUpAll, true, ""}});
    Connect();
    // The core is told what the clipboard holds, so the test can set either case without touching
    // a real clipboard.
    core->SetClipboardHasFiles(false);
    // Each refusal has its own cause: Delete and Properties lack a selection, Up depends on the
    // folder shown and Paste on the clipboard. OpenAsFolder needs just the connection.
    check("nothing selected", {{Command::NewFolder, true, ""},
                               {Command::SendFiles, true, ""},
                               {Command::OpenAsFolder, true, ""},
                               {Command::Delete, false, "Nothing is selected"},
                               {Command::Properties, false, "Nothing is selected"},
                               {Command::Up, false, "The top folder has no folder above it"},
                               {Command::Paste, false, "The clipboard holds no files"}});
    SelectNames({"Hello"});
    core->SetClipboardHasFiles(true);
    check("one selected", {{Command::Delete, true, ""},
                           {Command::Rename, true, ""},
                           {Command::CopyToFolder, true, ""},
                           {Command::Paste, true, ""}});
    // Rename takes exactly one object, so a second one disables it with a reason of its own, while
    // Copy accepts both.
    SelectNames({"Hello", "Notes"});
    check("two selected",
          {{Command::Rename, false, "Select one object to rename"}, {Command::Copy, true, ""}});
    // The bytes are the sum of the sizes in the two selected rows, with nothing added for the
    // transfer itself.
    const SelectionFigures figures = core->Figures(kalix::session::kDefaultSpeed);
    EXPECT_EQ(figures.names, (std::vector<std::string>{"Hello", "Notes"}));
    EXPECT_EQ(figures.bytes,
              core->Rows()[*RowOf("Hello")].size + core->Rows()[*RowOf("Notes")].size);
    // Turns each row's state over: Hello was selected and no longer is, and GAMES, which was not,
    // now is.
    core->InvertSelection();
    EXPECT_FALSE(core->Selected(*RowOf("Hello")));
    EXPECT_TRUE(core->Selected(*RowOf("GAMES")));

    // Connecting to NoPort is how a disconnect is asked for. Something was selected up to here,
    // yet the reason Delete gives next is the missing calculator.
    core->Connect(kalix::session::NoPort{}, kalix::session::kDefaultSpeed);
    Settle();
    check("disconnected", {{Command::Delete, false, "No calculator is connected"}});
    // Asked for: the state says so, and no memory figure of a calculator gone is left.
    EXPECT_EQ(core->StatusText(), "Not connected");
    EXPECT_EQ(core->MemoryText(), "");
}

TEST_F(FoldersTest, AFailedConnectionSaysWhyAndAQuietOneAsksForNoBox) {
    // The last argument makes the attempt quiet: a failure goes into the status text but is not
    // reported to the listener. The second attempt leaves it out and is reported.
    core->Connect(std::string("/dev/tethra-no-such-port"), kalix::session::kDefaultSpeed, true);
    Settle();
    EXPECT_FALSE(core->Connected());
    EXPECT_TRUE(heard.failures.empty()) << "nobody asked for the first attempt";
    EXPECT_FALSE(core->StatusText().empty());
    core->Connect(std::string("/dev/tethra-no-such-port"), kalix::session::kDefaultSpeed);
    Settle();
    // ASSERT, because the next line reads the first element.
    ASSERT_EQ(heard.failures.size(), 1u);
    EXPECT_EQ(heard.failures[0].Kind(), ErrorKind::NoSuchPort);
    EXPECT_EQ(core->State(Command::NewFolder).enabled, false);
}

}  // namespace
}  // namespace windowtest

namespace windowtest {
namespace {

class CheckTest : public CoreTest {};

// After a failed attempt the core looks at the machine's side for the reason, without the line;
// a calculator found later makes that finding old news. Check Connection takes the line for the
// check and gives it back after.
TEST_F(CheckTest, AFailedAttemptIsCheckedAndCheckConnectionGivesTheLineBack) {
    const std::string missing = "/dev/tethra-no-such-port";
    core->Connect(missing, kalix::session::kDefaultSpeed, true);
    // The check starts by itself after the failed attempt and its result comes through the queue,
    // so the test waits for the finding rather than for the connection.
    queue.RunUntil([&] { return core->LastCheck().has_value(); });
    const kalix::session::Finding* problem = core->LastCheck()->FirstProblem();
    ASSERT_NE(problem, nullptr);
    // The finding must name the port that was tried, so the user can see which one is meant.
    EXPECT_NE(problem->text.find(missing), std::string::npos) << problem->text;
    // The changes heard are a set of bits, so other changes may be set beside this one.
    EXPECT_TRUE(heard.changes & changed::kCheck);

    Connect();
    // The finding was about the failed attempt, so a connection that succeeds clears it.
    EXPECT_FALSE(core->LastCheck().has_value());

    std::optional<kalix::session::CheckSetup> opened;
    // The setup arrives in a callback once the line is free. It is copied out so that the check
    // can run after the callback has returned.
    core->BeginCheck(calc->TerminalPath(), kalix::session::kDefaultSpeed,
                     [&](const kalix::session::CheckSetup& setup) {
                         // The line is let go before the check's window opens.
                         EXPECT_FALSE(core->Connected());
                         opened = setup;
                     });
    queue.RunUntil([&] { return opened.has_value(); });
    EXPECT_TRUE(core->Busy()) << "the check's window counts as an operation";
    // The port is a variant that may hold something other than a path; std::get would throw on
    // another alternative.
    ASSERT_TRUE(std::holds_alternative<std::string>(opened->port));
    EXPECT_EQ(std::get<std::string>(opened->port), calc->TerminalPath());
    // Runs the check directly, in the place of the check's window. It can use the calculator's
    // port because the core has let go of it.
    const kalix::session::CheckReport report = kalix::session::CheckConnection(*opened);
    ASSERT_TRUE(report.CalculatorAnswered());
    // Ends what BeginCheck started: the core takes the report, connects again without a call to
    // Connect, and is no longer busy. Each BeginCheck needs this call, or the operation stays
    // open.
    core->EndCheck(report);
    Settle();
    EXPECT_TRUE(core->Connected()) << core->StatusText();
    EXPECT_FALSE(core->Busy());
}

}  // namespace
}  // namespace windowtest
