// One policy for names that go to the calculator, and effects checked against the next listing.
#include "tests/session/SessionFixture.h"

namespace sessiontest {
namespace {

// Drives puts, deletes, renames and new folders through a session against the simulated
// calculator. Each helper hands the session a completion callback and returns the Result it is
// given, so a test reads as plain calls in sequence. What the session reports is then compared
// with the simulator's own tree, contents and received commands. The helpers are public because
// the case lambdas below call them through an EffectsTest reference, which C++ forbids for
// protected members even inside a derived test class.
class EffectsTest : public SessionTest {
  public:
    Result<Listing> Put(const Folder& folder, std::vector<PutItem> items) {
        return Await<Listing>([&](auto done) { return session->Put(folder, items, done); });
    }
    Result<Listing> Delete(const Folder& folder, std::vector<std::string> names,
                           FolderContents contents = FolderContents::MustBeEmpty) {
        return Await<Listing>(
            [&](auto done) { return session->Delete(folder, names, contents, done); });
    }
    Result<Listing> Rename(const Folder& folder, std::string from, std::string to) {
        return Await<Listing>([&](auto done) { return session->Rename(folder, from, to, done); });
    }
    Result<Listing> MakeFolder(const Folder& folder, std::string name) {
        return Await<Listing>([&](auto done) { return session->MakeFolder(folder, name, done); });
    }

  protected:
    // Holds the PC files the puts read. GoogleTest builds a new fixture object for each test, so a
    // Hello written by one test is not seen by another.
    TempDir dir;
};

TEST_F(EffectsTest, APutThatWouldLoseOrStrandAnObjectIsRefusedWithNothingSent) {
    WriteFile(dir.path / "my file.txt", "text");
    WriteFile(dir.path / "Hello", "a new program");
    WriteFile(dir.path / "caf\xC3\xA9\xE2\x82\xAC", "euro");
    WriteFile(dir.path / "Short", "ab");
    std::filesystem::create_directory(dir.path / "FOLDER");
    struct Case {
        PutItem item;
        ErrorKind kind;
        // Null where only the kind is checked.
        const char* text;
    };
    // An item is the PC path, the name to store under (empty takes the file's own name) and
    // whether an object in the way may be replaced. Notes is refused although the PC file is
    // Hello: the target name is the one looked up. GAMES is refused even with replacing allowed,
    // which covers objects but not directories. The file my file.txt holds 4 bytes, fewer than 9,
    // yet the answer is about its name, so the name is judged before the size.
    const Case cases[] = {
        {{(dir.path / "my file.txt").string(), "", false},
         ErrorKind::Refused,
         "The calculator cannot store under the name my file.txt: A name cannot hold spaces"},
        {{(dir.path / "Hello").string(), "", false},
         ErrorKind::Exists,
         "Hello already exists on the calculator"},
        {{(dir.path / "Hello").string(), "Notes", false},
         ErrorKind::Exists,
         "Notes already exists on the calculator"},
        {{(dir.path / "Hello").string(), "GAMES", true},
         ErrorKind::Refused,
         "GAMES is a directory on the calculator"},
        {{(dir.path / "caf\xC3\xA9\xE2\x82\xAC").string(), "", false},
         ErrorKind::Refused,
         "The name caf\xC3\xA9\xE2\x82\xAC holds characters outside Latin-1, which the "
         "calculator cannot hold"},
        {{(dir.path / "Short").string(), "", false},
         ErrorKind::PcFile,
         "The file Short holds 2 bytes, fewer than the 9-byte head every calculator object "
         "starts with: it is no calculator object"},
        {{(dir.path / "FOLDER").string(), "", false}, ErrorKind::PcFile, nullptr},
        {{(dir.path / "absent").string(), "", false}, ErrorKind::PcFile, nullptr},
    };
    // Existing names are checked against the kept listing of the folder. Listing HOME first means
    // the puts below have no reason to fetch it, which the byte count relies on.
    ASSERT_TRUE(List({}));
    const std::string hello = *calc->Content("", "Hello");
    // Taken after the listing, so that its own traffic is not counted against the refused puts.
    const std::uint64_t sent = SettledBytes();
    for (const Case& c : cases) {
        const Result<Listing> put = Put({}, {c.item});
        // An ASSERT, since the next lines read Failure(), which only a failed Result has to offer.
        ASSERT_FALSE(put) << c.item.pcPath;
        EXPECT_EQ(put.Failure().Kind(), c.kind) << c.item.pcPath;
        if (c.text) {
            EXPECT_EQ(put.Failure().Text(), c.text);
        }
    }
    // One refused file refuses the whole list before the first is sent.
    WriteFile(dir.path / "Fine", "fine");
    EXPECT_FALSE(Put({}, {{(dir.path / "Fine").string(), "", false},
                          {(dir.path / "Hello").string(), "", false}}));
    EXPECT_EQ(SettledBytes(), sent);
    EXPECT_EQ(*calc->Content("", "Hello"), hello);
    EXPECT_FALSE(calc->Content("", "Fine"));
}

TEST_F(EffectsTest, ReplacingAndStoringUnderAnotherNameTakeTheCallersWord) {
    WriteFile(dir.path / "Hello", "a new program");
    WriteFile(dir.path / "my file.txt", "a memo to keep");
    const Result<Listing> replaced = Put({}, {{(dir.path / "Hello").string(), "", true}});
    ASSERT_TRUE(replaced) << replaced.Failure().Text();
    EXPECT_EQ(*calc->Content("", "Hello"), "a new program");

    const Result<Listing> renamed =
        Put({"MATH"}, {{(dir.path / "my file.txt").string(), "Memo", false}});
    ASSERT_TRUE(renamed) << renamed.Failure().Text();
    EXPECT_EQ(*calc->Content("MATH", "Memo"), "a memo to keep");
    // The operation's value is the folder as listed afterwards.
    EXPECT_NE(FindEntry(renamed.Value(), "Memo"), nullptr);
}

TEST_F(EffectsTest, ChangesTheCalculatorIgnoredAreFailuresNotSuccesses) {
    struct Case {
        const char* what;
        // Takes the fixture as an argument so that the same table can run twice, first with the
        // fault and then without.
        std::function<Result<Listing>(EffectsTest&)> change;
        const char* text;
    };
    const Case cases[] = {
        {"delete", [](EffectsTest& t) { return t.Delete({"MATH"}, {"Pi100"}); },
         "The calculator did not delete MATH/Pi100"},
        {"rename", [](EffectsTest& t) { return t.Rename({"MATH"}, "Solve", "Root"); },
         "The calculator did not rename MATH/Solve to Root"},
        {"new folder", [](EffectsTest& t) { return t.MakeFolder({"MATH"}, "NEW"); },
         "The calculator did not make the folder MATH/NEW"},
    };
    for (const Case& c : cases) {
        // A fault covers one change, so it is injected again for every case; the loop after this
        // one relies on none being left over.
        calc->InjectFault(sim::Fault::IgnoreChange);
        const Result<Listing> ignored = c.change(*this);
        ASSERT_FALSE(ignored) << c.what;
        EXPECT_EQ(ignored.Failure().Kind(), ErrorKind::NotDone) << c.what;
        EXPECT_EQ(ignored.Failure().Text(), c.text);
    }
    // The same changes now succeed, so the failures came from the fault and not from the names. It
    // also shows that an ignored change leaves no trace in the kept listing: a NEW remembered
    // there would make MakeFolder answer Exists.
    for (const Case& c : cases) EXPECT_TRUE(c.change(*this)) << c.what << " without the fault";
    std::vector<std::string> names;
    // Read from the simulator's tree, not from the session's listing, so that a session wrong
    // about its own work would be caught.
    for (const sim::Entry& e : calc->List("MATH")) names.push_back(e.name);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Pi100"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Root"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "NEW"), 1);
}

// The name in use is checked against the kept listing: the command text goes out, then the one
// listing that shows the new folder, nothing else.
TEST_F(EffectsTest, ANewFolderSendsItsTextThenOneListing) {
    // Keeps the listing of GAMES and leaves the calculator standing in that folder. Without it, a
    // further E to change folder and an L would come before the ones counted below.
    ASSERT_TRUE(List({"GAMES"}));
    const std::size_t before = calc->CommandLettersReceived().size();
    const Result<Listing> made = MakeFolder({"GAMES"}, "LEVELS");
    ASSERT_TRUE(made);
    EXPECT_EQ(calc->CommandLettersReceived().substr(before), "EL");
    EXPECT_EQ(calc->CommandTextsReceived().back(), "'LEVELS' CRDIR");
    EXPECT_NE(FindEntry(made.Value(), "LEVELS"), nullptr);

    // The listing fetched after the first call already holds LEVELS, so the second is refused from
    // it and the letters since the mark are still EL.
    const Result<Listing> again = MakeFolder({"GAMES"}, "LEVELS");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.Failure().Kind(), ErrorKind::Exists);
    EXPECT_EQ(calc->CommandLettersReceived().substr(before), "EL");
}

// Delete's default is MustBeEmpty, so the first call must fail and leave the contents alone; only
// DeleteToo takes the folder with what is in it.
TEST_F(EffectsTest, FoldersAreDeletedWithTheirContentsOnlyWhenAsked) {
    const Result<Listing> refused = Delete({}, {"GAMES"});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Failure().Kind(), ErrorKind::FolderNotEmpty);
    EXPECT_EQ(refused.Failure().Text(), "GAMES is a directory that is not empty");
    EXPECT_FALSE(calc->List("GAMES").empty());

    const Result<Listing> deleted = Delete({}, {"GAMES"}, FolderContents::DeleteToo);
    ASSERT_TRUE(deleted) << deleted.Failure().Text();
    EXPECT_EQ(FindEntry(deleted.Value(), "GAMES"), nullptr);
    // A kept listing of the deleted folder would go on showing objects that no longer exist.
    EXPECT_FALSE(session->CachedListing({"GAMES"}).has_value()) << "nothing kept below it";
}

// The usual rename text recalls, purges and stores, and PURGE refuses a directory, so folders are
// a case of their own. An empty one gets its new name and must still be a directory; MATH holds
// objects and must stay as it was.
TEST_F(EffectsTest, AnEmptyFolderIsRenamedOneWithObjectsIsRefused) {
    const Result<Listing> made = MakeFolder({}, "SPARE");
    ASSERT_TRUE(made) << made.Failure().Text();
    const Result<Listing> renamed = Rename({}, "SPARE", "VOID");
    ASSERT_TRUE(renamed) << renamed.Failure().Text();
    ASSERT_NE(FindEntry(renamed.Value(), "VOID"), nullptr);
    EXPECT_TRUE(FindEntry(renamed.Value(), "VOID")->IsDirectory());

    const Result<Listing> refused = Rename({}, "MATH", "SUMS");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Failure().Kind(), ErrorKind::Refused);
    EXPECT_FALSE(calc->List("MATH").empty());
}

}  // namespace
}  // namespace sessiontest
