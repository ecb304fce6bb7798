// Jobs of the window: what the queue shows while one runs, and a cancel that asks first.
#include <iterator>

#include "backup/FileNames.h"
#include "link/Transfer.h"
#include "tests/window/CoreFixture.h"

namespace windowtest {
namespace {

class JobsTest : public CoreTest {
  protected:
    // Paced, so that a folder's copy is still under way when the test looks.
    JobsTest() : CoreTest(Paced()) {}
    static sim::Options Paced() {
        sim::Options options;
        options.bitRate = 9600;
        return options;
    }
};

TEST_F(JobsTest, CancellingAJobUnderWayAsksFirstAndKeepRunningLeavesItAlone) {
    Connect();
    TempDir dir;
    SelectNames({"GAMES"});
    std::optional<std::optional<std::vector<std::string>>> ended;
    core->FetchSelected(dir.path.string(), false,
                        [&](std::optional<std::vector<std::string>> paths) { ended = paths; });
    // The copy itself under way: a slow machine may still be reading the free memory for the
    // connection, with the copy waiting behind it.
    queue.RunUntil([&] {
        const auto operations = core->Operations();
        return !operations.empty() && operations.front().running &&
               operations.front().what == "Copying from the calculator";
    });
    EXPECT_EQ(core->OperationsText(), "Copying from the calculator");
    const std::uint64_t job = core->Operations().front().id;

    core->CancelOperation(job);
    ASSERT_TRUE(core->PendingQuestion());
    EXPECT_EQ(core->PendingQuestion()->kind, QuestionKind::CancelJob);
    EXPECT_EQ(core->PendingQuestion()->choices.front(), ChoiceKind::KeepRunning);
    core->Answer({ChoiceKind::KeepRunning, false, {}});
    ASSERT_FALSE(core->Operations().empty());
    EXPECT_EQ(core->Operations().front().id, job) << "still running";

    core->CancelOperation(job);
    core->Answer({ChoiceKind::EndJob, false, {}});
    queue.RunUntil([&] { return ended.has_value(); });
    EXPECT_FALSE(*ended) << "a cancelled copy hands nothing on";
    Settle();
    EXPECT_EQ(core->StatusText(), "Cancelled");
    EXPECT_TRUE(heard.failures.empty()) << "a cancel is no failure to report";
}

TEST_F(JobsTest, ACancelledSendShowsTheOwedPauseWithItsTimeLeft) {
    Connect();
    TempDir dir;
    const std::size_t size = 20000;
    const std::string file = WriteFile(dir.path / "Essay", std::string(size, 'e'));
    const std::uint64_t before = calc->BytesReceived();
    core->SendFiles({file}, false);
    // Two blocks in, with many to go: the test's clock may run faster than real time, so the
    // point is told by what the calculator has received, not by time.
    queue.RunUntil([&] { return calc->BytesReceived() > before + 2 * 1024; });
    ASSERT_FALSE(core->Operations().empty());
    ASSERT_TRUE(core->Operations().front().running);
    EXPECT_FALSE(core->Operations().front().owed);
    EXPECT_EQ(
        WindowCore::OperationState(core->Operations().front(), std::chrono::steady_clock::now()),
        "running");

    core->CancelRunning();
    queue.RunUntil([&] {
        const auto operations = core->Operations();
        return operations.empty() || operations.front().owed.has_value();
    });
    const auto operations = core->Operations();
    ASSERT_FALSE(operations.empty()) << "the wind-down runs on the line for seconds";
    const kalix::session::OwedPause owed = *operations.front().owed;
    EXPECT_EQ(owed.length, std::chrono::milliseconds(kalix::PutOwedMs(size)));
    EXPECT_TRUE(core->Counting());
    const std::string text = core->OperationsText();
    EXPECT_TRUE(text.starts_with(operations.front().what + " (cancelled, finishing: ")) << text;
    EXPECT_TRUE(text.ends_with(" s left)")) << text;
    struct Case {
        std::chrono::milliseconds before;  // before the pause's end
        const char* state;
    };
    for (const Case& c : {Case{std::chrono::milliseconds(2500), "cancelled, finishing: 3 s left"},
                          Case{std::chrono::milliseconds(1000), "cancelled, finishing: 1 s left"},
                          Case{std::chrono::milliseconds(-700), "cancelled, finishing: 1 s left"}})
        EXPECT_EQ(
            WindowCore::OperationState(operations.front(), owed.since + owed.length - c.before),
            c.state);

    // The folder's listing read after the send may still be on the line when the core is idle.
    queue.RunUntil([&] { return !core->Busy() && core->Operations().empty(); });
    EXPECT_TRUE(core->Operations().empty());
    EXPECT_FALSE(core->Counting());
    EXPECT_EQ(core->OperationsText(), "");
}

}  // namespace
}  // namespace windowtest

namespace windowtest {
namespace {

class GiveWayTest : public JobsTest {};

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A job that only fetches lets a folder the user opens be read between two of its objects, as
// the tree walk does; it goes on afterwards from where it was.
TEST_F(GiveWayTest, AFolderOpenedDuringAFetchingJobIsReadBeforeTheJobEnds) {
    Connect();
    TempDir dir;
    SelectNames({"GAMES"});
    std::optional<std::optional<std::vector<std::string>>> ended;
    core->FetchSelected(dir.path.string(), false,
                        [&](std::optional<std::vector<std::string>> paths) { ended = paths; });
    queue.RunUntil([&] {
        const auto operations = core->Operations();
        return !operations.empty() && operations.front().running;
    });
    const std::uint64_t job = core->Operations().front().id;

    core->ShowFolder({"MATH"});
    EXPECT_EQ(core->State(), FolderState::Reading);
    queue.RunUntil([&] { return core->State() == FolderState::Listed || ended.has_value(); });
    EXPECT_FALSE(ended.has_value()) << "the folder waited for the whole job";
    ASSERT_EQ(core->State(), FolderState::Listed);
    EXPECT_EQ(core->Rows().size(), calc->List("MATH").size());
    // The folder's read leaves the operations list a moment after its rows arrive.
    queue.RunUntil([&] {
        const auto operations = core->Operations();
        return ended.has_value() || (!operations.empty() && operations.front().id == job);
    });
    EXPECT_FALSE(ended.has_value()) << "the job goes on";

    queue.RunUntil([&] { return ended.has_value(); });
    ASSERT_TRUE(*ended) << core->StatusText();
    // Every object arrived whole, the ones after the folder was read too.
    for (const sim::Entry& entry : calc->List("GAMES")) {
        if (entry.isDirectory) continue;
        EXPECT_EQ(*calc->Content("GAMES", entry.name),
                  ReadWhole(dir.path / "GAMES" / kalix::backup::FileNameOf(entry.name)))
            << entry.name;
    }
    EXPECT_TRUE(heard.failures.empty());
}

}  // namespace
}  // namespace windowtest
