// A line pulled during an operation: the window shows it as lost everywhere, and a refresh
// then says so instead of reading.
#include "tests/window/CoreFixture.h"

namespace windowtest {
namespace {

class LineTest : public CoreTest {};

TEST_F(LineTest, ALinePulledDuringASingleCopyShowsAsLostAndRefreshSaysSo) {
    // Put there before connecting, so that the first listing already has it.
    calc->Put("", {"BIG", false, sim::kStringType, std::string(3000, 'x'), {}});
    Connect();
    ASSERT_TRUE(RowOf("BIG"));
    SelectNames({"BIG"});
    // Set after Connect, so that the connection is made normally and the copy is what meets the
    // fault.
    calc->InjectFault(sim::Fault::LineDrop);
    TempDir dir;
    // The outer optional tells whether the callback ran, the inner one whether it got paths. A
    // lost line must still call back, with no paths.
    std::optional<std::optional<std::vector<std::string>>> ended;
    core->FetchSelected(dir.path.string(), false,
                        [&](std::optional<std::vector<std::string>> paths) { ended = paths; });
    Settle();
    ASSERT_TRUE(calc->LineDropped());
    ASSERT_TRUE(ended.has_value());
    EXPECT_FALSE(ended->has_value());

    // A lost line is a state of its own. After a disconnect the user asked for, the status reads
    // "Not connected" and the memory text is empty; here they differ.
    EXPECT_EQ(core->Connection(), ConnectionState::LineLost);
    EXPECT_EQ(core->StatusText(), "The line to the calculator was lost");
    EXPECT_EQ(core->MemoryText(), "Not connected");
    EXPECT_EQ(core->WalkText(), "");
    for (const Command command :
         {Command::Copy, Command::Paste, Command::Delete, Command::NewFolder})
        EXPECT_EQ(core->State(command).reason, "The line to the calculator was lost");
    EXPECT_TRUE(core->State(Command::Reconnect).enabled);
    EXPECT_TRUE(core->State(Command::Refresh).enabled) << "F5 is there to say so";
    const WelcomePanel welcome = core->Welcome();
    EXPECT_TRUE(welcome.shown);
    EXPECT_EQ(welcome.title, "The line to the calculator was lost");
    // The loss shows in many places but is reported just once.
    ASSERT_EQ(heard.failures.size(), 1u);
    EXPECT_EQ(heard.failures[0].Kind(), ErrorKind::LineLost);

    // F5 with the line gone says that it is gone, and reads nothing.
    const std::string letters = calc->CommandLettersReceived();
    // Cleared so that the single failure counted below is the refresh's own.
    heard.failures.clear();
    core->Refresh();
    Settle();
    ASSERT_EQ(heard.failures.size(), 1u);
    EXPECT_EQ(heard.failures[0].Kind(), ErrorKind::LineLost) << heard.failures[0].Text();
    EXPECT_NE(heard.failures[0].Text().find("The line to the calculator was lost"),
              std::string::npos)
        << heard.failures[0].Text();
    EXPECT_EQ(core->StatusText(), "The line to the calculator was lost");
    // No new command letters reached the calculator, so the refresh was refused before anything
    // was sent.
    EXPECT_EQ(calc->CommandLettersReceived(), letters);
}

}  // namespace
}  // namespace windowtest
