// The class set in the window core, on virtual calculators over real pseudo-terminals: every
// port chosen keeps its row and a port without a calculator counts as failed by name; names in
// use on some calculators are asked about once for the whole set, and the answer holds on each.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "session/CallbackQueue.h"
#include "sim/VirtualCalculator.h"
#include "tests/window/CoreFixture.h"
#include "window/ClassSet.h"

namespace {

using namespace kalix::window;
using windowtest::TempDir;
using windowtest::WriteFile;
namespace session = kalix::session;

// Collects the questions the set puts to the user, one entry for each new id, so a test can count
// how often it was asked. The pointer is borrowed: Start points it at the newest set, and the test
// body owns that set.
struct SetHeard : ClassSetListener {
    ClassSet* set = nullptr;
    std::vector<Question> questions;
    void RowChanged(std::size_t) override {}
    void SummaryChanged() override {}
    void QuestionChanged() override {
        // The same question again, with the names another calculator found, is not a new one.
        if (set && set->PendingQuestion() &&
            (questions.empty() || questions.back().id != set->PendingQuestion()->id))
            questions.push_back(*set->PendingQuestion());
    }
};

class ClassSetTest : public ::testing::Test {
  protected:
    // Builds the set with one seat for each port, in the order given. The results of the sessions
    // are posted to the fixture's queue, so they reach the set and its listener on the test's own
    // thread, while RunUntil runs that queue.
    std::unique_ptr<ClassSet> Start(ClassSetJob job, const std::vector<std::string>& ports) {
        auto set = std::make_unique<ClassSet>(
            std::move(job),
            session::SeatsOf(ports, session::SeatLabels(), [](auto&) { return ""; }),
            session::kDefaultSpeed,
            [this](std::function<void()> call) { queue.Post(std::move(call)); }, heard);
        // The listener can be told its set only once the constructor has returned. Without this
        // line the null check in QuestionChanged would drop every question.
        heard.set = set.get();
        return set;
    }
    // Runs the sessions' results until `done` holds, for two minutes at most.
    bool RunUntil(const std::function<bool()>& done) {
        // A steady clock, so a change of the system time can't stretch or cut the two minutes. On
        // a timeout the final done() gives false, and the caller's ASSERT reports it with the
        // set's summary.
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        queue.RunUntil([&] { return done() || std::chrono::steady_clock::now() > until; });
        return done();
    }

    // The queue and the listener are fixture members, while each set is a local of a test body. A
    // set is therefore gone before the things it posts to and reports to.
    session::CallbackQueue queue;
    SetHeard heard;
    TempDir work;
};

TEST_F(ClassSetTest, EveryPortChosenKeepsItsRowAndOneWithoutACalculatorCountsAsFailed) {
    sim::VirtualCalculator first, second, silent;
    // Has a terminal path like the other two, but is offline: a port that exists with nobody
    // answering on it.
    silent.SetOnline(false);
    const std::string file = WriteFile(work.path / "Quiz", "a quiz for every seat");
    ClassSetJob job;
    job.files = {file};
    const std::string missing = (work.path / "no-such-port").string();
    // Good and bad ports are mixed on purpose: rows 0 and 3 have a calculator, rows 1, 2 and 4
    // have none. A row dropped or moved for a failed port would shift the ones after it.
    const std::vector<std::string> ports = {first.TerminalPath(), silent.TerminalPath(),
                                            "/dev/ttyS0", second.TerminalPath(), missing};
    std::unique_ptr<ClassSet> set = Start(job, ports);
    ASSERT_TRUE(RunUntil([&] { return set->Finished(); })) << set->Summary();

    ASSERT_EQ(set->Rows(), 5u);
    for (std::size_t row = 0; row < ports.size(); ++row)
        EXPECT_EQ(set->Row(row).seat.port, ports[row]);
    EXPECT_EQ(set->Row(0).state, SeatState::Done);
    EXPECT_EQ(set->Row(0).result, "1 file sent");
    EXPECT_EQ(set->Row(3).state, SeatState::Done);
    // An offline calculator, a serial device and a path that does not exist all end in the same
    // state. The wording of the reason may differ between them, so it is only checked to be there.
    for (const std::size_t row : {1u, 2u, 4u}) {
        EXPECT_EQ(set->Row(row).state, SeatState::Absent) << row;
        EXPECT_EQ(set->Row(row).doing, "No calculator");
        EXPECT_FALSE(set->Row(row).result.empty()) << "the reason: " << row;
    }
    EXPECT_EQ(first.Content("", "Quiz"), "a quiz for every seat");
    EXPECT_EQ(second.Content("", "Quiz"), "a quiz for every seat");
    EXPECT_EQ(set->FailedCount(), 3);
    // Absent seats count as failed: 2 done and 3 failed make the 5 ports. The failed ones are
    // named by port in row order, 1, 2, then 4.
    EXPECT_EQ(set->Summary(),
              "5 ports: 2 done, 3 failed, 0 cancelled. Failed: " + silent.TerminalPath() +
                  " (no calculator), /dev/ttyS0 (no "
                  "calculator), " +
                  missing + " (no calculator).");
}

TEST_F(ClassSetTest, NamesInUseAreAskedOnceForTheSetAndTheAnswerHoldsOnEveryCalculator) {
    // With Replace both files go out, so 2 are sent. With Skip the old Quiz stays and only Handout
    // goes out, so 1 is sent and 1 is skipped.
    const struct {
        ChoiceKind answer;
        const char* quizAfter;  // on the calculators that held one
        const char* result;
    } cases[] = {
        {ChoiceKind::Replace, "the new quiz", "2 files sent"},
        {ChoiceKind::Skip, "last week's quiz",
         "1 file sent (1 skipped: on the calculator already)"},
    };
    for (const auto& c : cases) {
        // Both rounds share the fixture's listener. Without this the question of the first round
        // would make the count 2 in the second.
        heard.questions.clear();
        sim::VirtualCalculator holds1, holds2, fresh;
        for (sim::VirtualCalculator* calc : {&holds1, &holds2})
            calc->Put("", sim::Entry{"Quiz", false, sim::kStringType, "last week's quiz", {}});
        ClassSetJob job;
        job.files = {WriteFile(work.path / "Quiz", "the new quiz"),
                     WriteFile(work.path / "Handout", "a handout for all")};
        // Rows 0 and 2 are the calculators that hold a Quiz already, and row 1 is the fresh one
        // between them.
        std::unique_ptr<ClassSet> set =
            Start(job, {holds1.TerminalPath(), fresh.TerminalPath(), holds2.TerminalPath()});
        // Waits until the fresh calculator is done while both holders are still at work behind the
        // open question. Finished() is there to end the wait early if the set ran through without
        // asking; the next ASSERT then says so.
        ASSERT_TRUE(RunUntil([&] {
            return set->Finished() ||
                   (set->PendingQuestion() && set->Row(0).state == SeatState::Working &&
                    set->Row(2).state == SeatState::Working &&
                    set->Row(1).state == SeatState::Done);
        })) << set->Summary()
            << " | " << set->Row(1).doing << " | " << set->Row(1).result << " | "
            << set->Row(0).doing;
        ASSERT_TRUE(set->PendingQuestion()) << set->Summary();
        // The calculator without the name went on alone meanwhile.
        EXPECT_EQ(fresh.Content("", "Quiz"), "the new quiz");
        EXPECT_EQ(set->PendingQuestion()->kind, QuestionKind::SetNamesInUse);
        EXPECT_EQ(set->PendingQuestion()->names, std::vector<std::string>{"Quiz"});
        EXPECT_NE(set->PendingQuestion()->text.find("2 of the 3 calculators"), std::string::npos)
            << set->PendingQuestion()->text;
        // Given a single time for the whole set; the loops below look for its effect on both
        // holders.
        set->Answer({c.answer, true, {}});
        ASSERT_TRUE(RunUntil([&] { return set->Finished(); })) << set->Summary();
        // Asked once, though two calculators hold the name.
        EXPECT_EQ(heard.questions.size(), 1u);
        for (sim::VirtualCalculator* calc : {&holds1, &holds2}) {
            EXPECT_EQ(calc->Content("", "Quiz"), c.quizAfter);
            EXPECT_EQ(calc->Content("", "Handout"), "a handout for all");
        }
        // Row 1 is left out, because the expected result is that of a calculator which held the
        // name.
        for (const std::size_t row : {0u, 2u}) {
            EXPECT_EQ(set->Row(row).state, SeatState::Done) << set->Row(row).result;
            EXPECT_EQ(set->Row(row).result, c.result);
        }
        // The same text in both rounds: a seat where a file was skipped still counts as done, not
        // as failed.
        EXPECT_EQ(set->Summary(), "3 ports: 3 done, 0 failed, 0 cancelled.");
        set.reset();
    }
}

}  // namespace
