// Operations run one at a time in order, and any of them can be cancelled where it stands.
#include <chrono>
#include <thread>

#include "link/Blocks.h"
#include "tests/session/SessionFixture.h"

namespace sessiontest {
namespace {

using QueueTest = SessionTest;

// Three operations are asked for without waiting in between, and their callbacks note the order
// they end in. A failure puts its text in the list, so a mismatch shows the cause. Waiting for the
// last one is enough: had MATH ended early, the list would be short and the comparison would fail.
TEST_F(QueueTest, OperationsEndInTheOrderTheyWereAsked) {
    std::vector<std::string> ended;
    bool last = false;
    const auto named = [](const auto& r, const std::string& name) {
        return r ? name : "failed: " + r.Failure().Text();
    };
    session->List({"GAMES"}, [&](Result<Listing> r) { ended.push_back(named(r, "GAMES")); });
    session->FreeMemory([&](Result<std::string> r) { ended.push_back(named(r, "mem")); });
    session->List({"MATH"}, [&](Result<Listing> r) {
        ended.push_back(named(r, "MATH"));
        last = true;
    });
    queue.RunUntil([&] { return last; });
    EXPECT_EQ(ended, (std::vector<std::string>{"GAMES", "mem", "MATH"}));
}

TEST_F(QueueTest, AQueuedOperationCancelledSendsNothing) {
    bool listed = false;
    std::optional<Result<Listing>> second;
    session->List({"GAMES"}, [&](Result<Listing>) { listed = true; });
    OperationHandle waiting =
        session->List({"MATH"}, [&](Result<Listing> r) { second.emplace(std::move(r)); });
    // Cancelled before the callbacks are run, while GAMES was asked for first. The cancelled
    // operation still calls back once, with Cancelled, so the wait below needs both results.
    waiting.Cancel();
    queue.RunUntil([&] { return listed && second.has_value(); });
    ASSERT_FALSE(*second);
    EXPECT_EQ(second->Failure().Kind(), ErrorKind::Cancelled);
    EXPECT_FALSE(session->CachedListing({"MATH"}).has_value());
}

TEST_F(QueueTest, AListingOnASilentCalculatorEndsWhenCancelled) {
    ASSERT_TRUE(List({}));
    calc->SetOnline(false);
    std::optional<Result<Listing>> result;
    // Fresh makes the listing go to the calculator, which is offline, rather than be answered from
    // a kept one.
    OperationHandle listing = session->List(
        {"GAMES"}, [&](Result<Listing> r) { result.emplace(std::move(r)); }, Freshness::Fresh);
    // Gives the listing time to get under way, so that the cancel meets an operation waiting for
    // an answer and not one still queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    listing.Cancel();
    queue.RunUntil([&] { return result.has_value(); });
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->Failure().Kind(), ErrorKind::Cancelled);

    // Where the calculator stands is unknown now: the next listing changes the folder again.
    calc->SetOnline(true);
    // Counted after the cancelled listing, so the one extra text below is the change of folder
    // sent by the new listing.
    const std::size_t texts = calc->CommandTextsReceived().size();
    ASSERT_TRUE(List({"GAMES"}, Freshness::Fresh));
    EXPECT_EQ(calc->CommandTextsReceived().size(), texts + 1);
}

class PacedQueueTest : public SessionTest {
  protected:
    PacedQueueTest() : SessionTest(Paced()) {}
    // Static, because it is called to build the argument of the base constructor, before any part
    // of this object exists. The bit rate slows the line to at most 9600 / 8 = 1200 bytes a
    // second, so a transfer lasts long enough to be cancelled midway.
    static sim::Options Paced() {
        sim::Options o;
        o.bitRate = 9600;
        return o;
    }
};

TEST_F(PacedQueueTest, ATransferCancelledLeavesNoFileAndTheLineUsable) {
    TempDir dir;
    const auto target = dir.path / "FastLib";
    std::optional<Result<Nothing>> result;
    // Declared ahead of the observer, which captures it by reference and cancels through it at the
    // first progress report.
    OperationHandle get;
    bool cancelled = false;
    std::vector<TransferReport> reports;
    // The observer is the session's; this test makes its own session to hear the reports.
    session.reset();
    Observer observer;
    observer.transferReport = [&](const TransferReport& report) {
        reports.push_back(report);
        // The flag keeps later progress reports from cancelling again, and tells the test
        // afterwards that the cancel did come during the transfer.
        if (report.kind == kalix::rkProgress && !cancelled) {
            cancelled = true;
            get.Cancel();
        }
    };
    session = std::make_unique<Session>(
        [this](std::function<void()> call) { queue.Post(std::move(call)); }, observer);
    std::optional<Result<ConnectionInfo>> connected;
    session->Connect(calc->TerminalPath(), kDefaultSpeed,
                     [&](Result<ConnectionInfo> r) { connected.emplace(std::move(r)); });
    // Queued straight behind Connect without waiting for it: operations run in order, so the line
    // is open when the copy starts.
    get = session->Get({{{}, "FastLib", target.string()}},
                       [&](Result<Nothing> r) { result.emplace(std::move(r)); });
    queue.RunUntil([&] { return result.has_value(); });
    ASSERT_TRUE(connected && *connected);
    ASSERT_TRUE(cancelled) << "the transfer reported no progress";
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->Failure().Kind(), ErrorKind::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().caption, "Copying FastLib");

    // A further exchange must succeed on the same connection, which shows that the cancelled
    // transfer left neither side waiting in the middle of a block.
    const Result<std::string> memory =
        Await<std::string>([&](auto done) { return session->FreeMemory(done); });
    EXPECT_TRUE(memory) << memory.Failure().Text();
}

}  // namespace
}  // namespace sessiontest
