// A calculator that says one thing and does another: an object edited behind a kept listing, a
// get that never ends, a folder that lists as the one above it, a listing with a name twice.
// Each ends whole or with an error that says what happened, never with a silent cut or a walk
// without end. Nor does one get write two objects into one PC file.
#include <algorithm>
#include <fstream>

#include "sim/ObjectBytes.h"
#include "tests/common/CaseFoldingDisk.h"
#include "tests/common/TestFiles.h"
#include "tests/session/SessionFixture.h"

namespace sessiontest {
namespace {

class BoundsTest : public SessionTest {
  protected:
    Result<Nothing> GetInto(const std::string& name, const fs::path& file) {
        return Await<Nothing>([&](auto done) {
            return session->Get({GetItem{{}, name, file.string()}}, done);
        });
    }
};

std::size_t Sizeof(const Listing& listing, const std::string& name) {
    const Entry* e = FindEntry(listing, name);
    return e ? static_cast<std::size_t>(e->size) : 0;
}

// Edited on the calculator after the session kept its listing (70 bytes then, 3000 now; or
// the other way round, fewer blocks than the listing promised): the file holds the object as it
// is now, and the kept listing is not shown again.
TEST_F(BoundsTest, AnObjectEditedAfterItsListingIsFetchedWhole) {
    const struct {
        const char* what;
        std::size_t listed, now;
    } cases[] = {{"grown", 70, 3000}, {"shrunk by blocks", 3000, 70}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        const auto object = [](std::size_t bytes) {
            return sim::ObjectBytes(sim::kProgramType, std::string(bytes - 10, 'e'));
        };
        calc->Put("", sim::Entry{"Hello", false, sim::kProgramType, object(c.listed), {}});
        ASSERT_TRUE(List({}, Freshness::Fresh));
        EXPECT_EQ(Sizeof(*session->CachedListing({}), "Hello"), c.listed - 9);
        const std::string edited = object(c.now);
        calc->Put("", sim::Entry{"Hello", false, sim::kProgramType, edited, {}});

        const Result<Nothing> got = GetInto("Hello", dir.path / "Hello");
        ASSERT_TRUE(got) << got.Failure().Text();
        EXPECT_EQ(ReadFile(dir.path / "Hello").size(), edited.size());
        EXPECT_TRUE(ReadFile(dir.path / "Hello") == edited);
        const Result<Listing> now = List({});
        ASSERT_TRUE(now);
        EXPECT_EQ(Sizeof(now.Value(), "Hello"), edited.size() - 9);
    }
}

// Blocks without end after the object's own: the get stops at the first block beyond what the
// listing allows, says so, and leaves no file.
TEST_F(BoundsTest, AGetThatNeverEndsFailsAtTheFirstBlockBeyondTheListing) {
    const TempDir dir;
    calc->InjectFault(sim::Fault::EndlessBlocks);
    const Result<Nothing> got = GetInto("Notes", dir.path / "Notes");
    ASSERT_FALSE(got);
    EXPECT_NE(got.Failure().Text().find("The calculator sent more of Notes than the"),
              std::string::npos)
        << got.Failure().Text();
    EXPECT_FALSE(fs::exists(dir.path / "Notes"));
    EXPECT_TRUE(fs::is_empty(dir.path));
    // The PC answered no block of the endless run but the first beyond the object (with CANs).
    EXPECT_LT(calc->BytesReceived(), 4096u);
}

// The calculator takes a change into GAMES and stays in HOME, so GAMES lists as HOME does (and
// holds GAMES again): the walk refuses it instead of walking GAMES/GAMES/... for ever.
TEST_F(BoundsTest, AWalkRefusesAFolderThatListsAsTheOneAboveIt) {
    calc->InjectFault(sim::Fault::StayHome, 1000);
    int listed = 0;
    const Result<Nothing> walked = Await<Nothing>([&](auto done) {
        return session->Walk(
            {}, [&](const WalkReport&) { ++listed; }, done);
    });
    ASSERT_FALSE(walked);
    EXPECT_EQ(walked.Failure().Kind(), ErrorKind::Connection);
    EXPECT_NE(walked.Failure().Text().find("lists the folder /GAMES just as a folder above it"),
              std::string::npos)
        << walked.Failure().Text();
    EXPECT_EQ(listed, 1);
    EXPECT_FALSE(session->CachedListing({"GAMES"}).has_value());
}

// A working calculator never names an object twice: such a listing is refused with the name,
// and nothing of it is kept; the next listing is taken as it comes.
TEST_F(BoundsTest, AListingThatNamesAnObjectTwiceIsRefusedWithTheName) {
    calc->InjectFault(sim::Fault::NameTwice);
    const Result<Listing> twice = List({});
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.Failure().Kind(), ErrorKind::Connection);
    const std::string first = calc->List("").front().name;
    EXPECT_NE(twice.Failure().Text().find("names " + first + " twice"), std::string::npos)
        << twice.Failure().Text();
    EXPECT_FALSE(session->CachedListing({}).has_value());
    const Result<Listing> again = List({});
    ASSERT_TRUE(again);
    EXPECT_EQ(again.Value().size(), calc->List("").size());
}

}  // namespace
// Two objects of one get that would land in one PC file ("ABC" and "Abc" on a disk that
// ignores case, or two links to one file) are refused before anything is fetched: the second
// would replace the first. A folder that keeps case takes both.
TEST_F(BoundsTest, AGetNeverWritesTwoObjectsIntoOneFile) {
    const CaseFoldingDisk disk;
    const TempDir dir;
    calc->Put(
        "", sim::Entry{
                "ABC", false, sim::kProgramType, sim::ObjectBytes(sim::kProgramType, "upper"), {}});
    calc->Put(
        "", sim::Entry{
                "Abc", false, sim::kProgramType, sim::ObjectBytes(sim::kProgramType, "mixed"), {}});
    fs::create_directory(dir.path / "one");
    std::ofstream(dir.path / "one" / "target") << "kept";
    fs::create_symlink(dir.path / "one" / "target", dir.path / "one" / "ABC");
    fs::create_symlink(dir.path / "one" / "target", dir.path / "one" / "Abc");
    const struct {
        const char* what;
        fs::path folder;
        bool apart;
    } cases[] = {{"a disk that ignores case", disk.Path(), false},
                 {"two links to one file", dir.path / "one", false},
                 {"a folder that keeps case", dir.path, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result<Nothing> got = Await<Nothing>([&](auto done) {
            return session->Get({GetItem{{}, "ABC", (c.folder / "ABC").string()},
                                 GetItem{{}, "Abc", (c.folder / "Abc").string()}},
                                done);
        });
        if (c.apart) {
            ASSERT_TRUE(got) << got.Failure().Text();
            EXPECT_TRUE(ReadFile(c.folder / "ABC") == *calc->Content("", "ABC"));
            EXPECT_TRUE(ReadFile(c.folder / "Abc") == *calc->Content("", "Abc"));
            continue;
        }
        ASSERT_FALSE(got);
        EXPECT_FALSE(fs::exists(disk.Path() / "ABC"));
        EXPECT_EQ(ReadFile(dir.path / "one" / "target"), "kept");
        EXPECT_NE(got.Failure().Text().find("ABC and Abc would both go to"), std::string::npos)
            << got.Failure().Text();
    }
}

}  // namespace sessiontest
