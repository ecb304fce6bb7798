// Listings kept and the calculator's current folder changed only when an operation needs it.
#include "tests/session/SessionFixture.h"

namespace sessiontest {
namespace {

using BrowseTest = SessionTest;

TEST_F(BrowseTest, EntriesCarryTheirKindTypeAndListedSize) {
    const Result<Listing> games = List({"GAMES"});
    ASSERT_TRUE(games) << games.Failure().Text();
    struct Expected {
        const char* name;
        EntryKind kind;
        unsigned typeCode;
    };
    // The three cases cover a program, a number and a folder, so an entry whose kind and type code
    // came from different objects would fail here.
    for (const Expected& e :
         {Expected{"Tetris", EntryKind::Code, 0x2DCC}, Expected{"HiScore", EntryKind::Real, 0x2A4E},
          Expected{"CHESS", EntryKind::Directory, 0x2A96}}) {
        const Entry* entry = FindEntry(games.Value(), e.name);
        // A missing name must end the test here, because the lines below read through the pointer.
        ASSERT_NE(entry, nullptr) << e.name;
        EXPECT_EQ(entry->kind, e.kind) << e.name;
        EXPECT_EQ(entry->typeCode, e.typeCode) << e.name;
        EXPECT_EQ(entry->displayName, e.name);
    }
    // The virtual calculator lists an object of n bytes as n - 9 bytes (what the PC fetches,
    // less the nine it adds).
    const auto content = calc->Content("GAMES", "Tetris");
    ASSERT_TRUE(content);
    EXPECT_EQ(FindEntry(games.Value(), "Tetris")->size,
              static_cast<std::int64_t>(content->size()) - 9);
    EXPECT_EQ(FindEntry(games.Value(), "CHESS")->size, 0);
}

// Only the deepest folder is listed by name, yet the loop also expects listings of GAMES and of
// the top folder. Getting to CHESS therefore has to leave the listing of each folder on the way
// kept as well.
TEST_F(BrowseTest, ShowingAListedFolderAgainSendsNothing) {
    ASSERT_TRUE(List({"GAMES", "CHESS"}));
    const std::uint64_t sent = SettledBytes();
    for (const Folder& folder : {Folder{"GAMES", "CHESS"}, Folder{"GAMES"}, Folder{}}) {
        const Result<Listing> again = List(folder);
        ASSERT_TRUE(again) << again.Failure().Text();
        EXPECT_FALSE(again.Value().empty());
        EXPECT_TRUE(session->CachedListing(folder).has_value());
    }
    // The count was taken once the first listing had settled, so a single query sent for any of
    // the three folders would raise it.
    EXPECT_EQ(SettledBytes(), sent);
}

TEST_F(BrowseTest, AFolderIsChangedToOnlyWhenAnotherIsNeeded) {
    ASSERT_TRUE(List({"MATH"}));
    // The count starts after the session has moved to MATH. Asking for a fresh listing and then
    // getting an object from the same folder must both work from there without another command
    // text.
    const std::size_t texts = calc->CommandTextsReceived().size();
    ASSERT_TRUE(List({"MATH"}, Freshness::Fresh));
    TempDir dir;
    const Result<Nothing> got = Await<Nothing>([&](auto done) {
        return session->Get({{{"MATH"}, "Primes", (dir.path / "Primes").string()}}, done);
    });
    ASSERT_TRUE(got) << got.Failure().Text();
    EXPECT_EQ(calc->CommandTextsReceived().size(), texts) << "no directory change was needed";
    EXPECT_EQ(calc->CurrentDirectory(), "MATH");

    ASSERT_TRUE(List({"GAMES"}, Freshness::Fresh));
    // Exactly one more text: going from MATH to GAMES, a folder beside it, takes one command, not
    // one to go up and another to go down.
    EXPECT_EQ(calc->CommandTextsReceived().size(), texts + 1);
    EXPECT_EQ(calc->CurrentDirectory(), "GAMES");
}

// The cases fail at different depths: at the first name, at the second below a folder that exists,
// and at a name that exists but is a program. The error gives the path as far as the name that
// failed.
TEST_F(BrowseTest, AMissingFolderOnTheWayIsRefusedNotListedInstead) {
    struct Case {
        Folder folder;
        const char* text;
    };
    for (const Case& c :
         {Case{{"NOPE"}, "No directory /NOPE on the calculator"},
          Case{{"GAMES", "NOPE"}, "No directory /GAMES/NOPE on the calculator"},
          Case{{"GAMES", "Tetris"}, "/GAMES/Tetris on the calculator is not a directory"}}) {
        const Result<Listing> listed = List(c.folder);
        ASSERT_FALSE(listed);
        EXPECT_EQ(listed.Failure().Kind(), ErrorKind::Refused);
        EXPECT_EQ(listed.Failure().Text(), c.text);
    }
}

}  // namespace
}  // namespace sessiontest
