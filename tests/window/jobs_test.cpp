// Jobs of the window: what the queue shows while one runs, and a cancel that asks first.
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
    queue.RunUntil([&] {
        const auto operations = core->Operations();
        return !operations.empty() && operations.front().running;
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

}  // namespace
}  // namespace windowtest
