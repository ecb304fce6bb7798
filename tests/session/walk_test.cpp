// The tree walk: every folder listed once into the kept listings, always behind what else is
// asked for, and cancellable like any operation; the queue as a list of jobs shows it.
#include <algorithm>
#include <set>

#include "link/Wire.h"
#include "tests/session/SessionFixture.h"

namespace sessiontest {
namespace {

using WalkTest = SessionTest;

const std::set<Folder> kAllFolders = {
    {}, {"GAMES"}, {"GAMES", "CHESS"}, {"GAMES", "CHESS", "Openings"}, {"MATH"}, {"EMPTY"}};

std::size_t Listings(const sim::VirtualCalculator& calc) {
    return std::ranges::count(calc.CommandLettersReceived(), kalix::cmdList);
}

TEST_F(WalkTest, ListsEveryFolderOnceAndShowingThemAfterSendsNothing) {
    std::vector<WalkReport> reports;
    const Result<Nothing> walked = Await<Nothing>([&](auto done) {
        return session->Walk(
            {}, [&](const WalkReport& r) { reports.push_back(r); }, done);
    });
    ASSERT_TRUE(walked) << walked.Failure().Text();
    std::set<Folder> seen;
    for (const WalkReport& r : reports) seen.insert(r.folder);
    EXPECT_EQ(seen, kAllFolders);
    ASSERT_EQ(reports.size(), kAllFolders.size());
    EXPECT_EQ(reports.back().listed, static_cast<int>(kAllFolders.size()));
    EXPECT_EQ(reports.back().known, static_cast<int>(kAllFolders.size()));
    EXPECT_EQ(Listings(*calc), kAllFolders.size());

    const std::uint64_t bytes = SettledBytes();
    for (const Folder& folder : kAllFolders) {
        ASSERT_TRUE(session->CachedListing(folder).has_value());
        ASSERT_TRUE(List(folder));
    }
    EXPECT_EQ(SettledBytes(), bytes);
    EXPECT_EQ(Names(*session->CachedListing({"GAMES", "CHESS", "Openings"})),
              (std::vector<std::string>{"Sicilian", "ruyLopez"}));
}

TEST_F(WalkTest, WhatIsAskedDuringTheWalkGoesBeforeItsNextSteps) {
    int listedWhenAsked = -1;
    int listed = 0;
    bool walkDone = false;
    std::optional<int> listedAtMemory;
    std::optional<int> listedAtMath;
    session->Walk(
        {}, [&](const WalkReport& r) { listed = r.listed; },
        [&](Result<Nothing> r) { walkDone = r.Ok(); });
    listedWhenAsked = listed;
    session->FreeMemory([&](Result<std::string> r) {
        if (r) listedAtMemory = listed;
    });
    session->List(
        {"MATH"},
        [&](Result<Listing> r) {
            if (r) listedAtMath = listed;
        },
        Freshness::Fresh);
    queue.RunUntil([&] { return walkDone; });
    ASSERT_TRUE(listedAtMemory.has_value());
    ASSERT_TRUE(listedAtMath.has_value());
    // At most the step that was under way when they were asked ends before them.
    EXPECT_LE(*listedAtMemory, listedWhenAsked + 1);
    EXPECT_LE(*listedAtMath, listedWhenAsked + 1);
    EXPECT_EQ(listed, static_cast<int>(kAllFolders.size()));
}

TEST_F(WalkTest, ACancelledWalkEndsOnceAsCancelledAndLeavesTheQueueEmpty) {
    std::vector<Result<Nothing>> ends;
    int listed = 0;
    OperationHandle walk = session->Walk(
        {}, [&](const WalkReport& r) { listed = r.listed; },
        [&](Result<Nothing> r) { ends.push_back(std::move(r)); });
    queue.RunUntil([&] { return listed >= 1; });
    walk.Cancel();
    queue.RunUntil([&] { return !ends.empty(); });
    ASSERT_FALSE(ends.front());
    EXPECT_EQ(ends.front().Failure().Kind(), ErrorKind::Cancelled);
    EXPECT_LT(listed, static_cast<int>(kAllFolders.size()));
    // A listing after it still runs and nothing of the walk is left to end a second time.
    ASSERT_TRUE(List({"EMPTY"}, Freshness::Fresh));
    EXPECT_EQ(ends.size(), 1u);
    // The queue empties once the worker has let the last operation go.
    queue.RunUntil([&] { return session->Operations().empty(); });
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(WalkTest, OperationsListTheRunningOneFirstAndCancelByIdLeavesTheOthers) {
    std::optional<Result<Listing>> games, math;
    std::optional<Result<std::string>> memory;
    // The connection's result comes a moment before the worker lets its operation go.
    queue.RunUntil([&] { return session->Operations().empty(); });
    const OperationHandle handles[] = {
        session->List(
            {"GAMES"}, [&](Result<Listing> r) { games.emplace(std::move(r)); }, Freshness::Fresh),
        session->List(
            {"MATH"}, [&](Result<Listing> r) { math.emplace(std::move(r)); }, Freshness::Fresh),
        session->FreeMemory([&](Result<std::string> r) { memory.emplace(std::move(r)); })};
    const std::vector<OperationInfo> queued = session->Operations();
    ASSERT_EQ(queued.size(), 3u);
    // Each handle carries the id its operation is listed under.
    for (std::size_t i = 0; i < queued.size(); ++i) EXPECT_EQ(handles[i].Id(), queued[i].id);
    EXPECT_EQ(queued[1].what, "Reading /MATH");
    EXPECT_FALSE(queued[1].running);
    EXPECT_FALSE(queued[2].running);
    session->Cancel(handles[1].Id());
    const std::vector<OperationInfo> after = session->Operations();
    EXPECT_TRUE(
        std::ranges::none_of(after, [&](const OperationInfo& o) { return o.id == queued[1].id; }));
    queue.RunUntil([&] { return games && math && memory; });
    EXPECT_TRUE(*games);
    ASSERT_FALSE(*math);
    EXPECT_EQ(math->Failure().Kind(), ErrorKind::Cancelled);
    EXPECT_TRUE(*memory);
    queue.RunUntil([&] { return session->Operations().empty(); });
}

}  // namespace
}  // namespace sessiontest
