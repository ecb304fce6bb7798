// A confined folder: no link on the way is followed, a FIFO is never opened, and nothing
// outside the folder is read, made or removed, whatever names it is given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "platform/ConfinedFolder.h"
#include "platform/Files.h"
#include "tests/common/TestFiles.h"

namespace fs = std::filesystem;
using platform::ConfinedFolder;
using platform::EntryKind;

namespace {

class ConfinedFolderTest : public ::testing::Test {
  protected:
    // root/in: f, d/f, fifo, a link to outside/ and one to outside/f; root/outside: f, empty/.
    void SetUp() override {
        char pattern[] = "/tmp/tethra-confined-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(in() / "d");
        fs::create_directories(outside() / "empty");
        std::ofstream(in() / "f") << "inside";
        std::ofstream(in() / "d/f") << "below";
        std::ofstream(outside() / "f") << "outside";
        ASSERT_EQ(::mkfifo((in() / "fifo").c_str(), 0600), 0);
        fs::create_directory_symlink(outside(), in() / "dirlink");
        fs::create_symlink(outside() / "f", in() / "filelink");
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path in() const { return root_ / "in"; }
    fs::path outside() const { return root_ / "outside"; }

    fs::path root_;
};

TEST_F(ConfinedFolderTest, AWalkStopsAtTheFirstNameThatIsNoFolder) {
    const ConfinedFolder folder(in().string());
    const struct {
        std::vector<std::string> names;
        std::size_t depth;
        EntryKind kind;
    } cases[] = {
        {{"f"}, 0, EntryKind::File},
        {{"d"}, 0, EntryKind::Folder},
        {{"d", "f"}, 1, EntryKind::File},
        {{"fifo"}, 0, EntryKind::Fifo},
        {{"filelink"}, 0, EntryKind::Link},
        {{"dirlink", "f"}, 0, EntryKind::Link},
        {{"f", "x"}, 0, EntryKind::File},
        {{"missing", "x"}, 0, EntryKind::Missing},
        {{"d", "missing"}, 1, EntryKind::Missing},
    };
    for (const auto& c : cases) {
        const platform::WalkEnd end = folder.Walk(c.names);
        EXPECT_EQ(end.depth, c.depth) << c.names.back();
        EXPECT_EQ(end.kind, c.kind) << c.names.back();
    }
}

TEST_F(ConfinedFolderTest, OnlyARegularFileInsideIsReadAndNoFurtherThanTheLimit) {
    const ConfinedFolder folder(in().string());
    std::string bytes;
    const auto take = [&](std::string_view piece) { bytes += piece; };
    auto read = folder.Read({"d", "f"}, 100, take);
    EXPECT_EQ(bytes, "below");
    EXPECT_EQ(read.bytes, 5);
    EXPECT_FALSE(read.more);
    bytes.clear();
    read = folder.Read({"f"}, 3, take);
    EXPECT_EQ(bytes, "ins");
    EXPECT_TRUE(read.more);

    // A FIFO nobody writes to would hold a blocking open for ever.
    const std::vector<std::vector<std::string>> refused = {
        {"fifo"},         {"filelink"}, {"dirlink", "f"}, {"d"}, {"missing"}, {".."},
        {"d", "..", "f"}, {""},         {"d/f"},          {}};
    for (const auto& names : refused) {
        bytes.clear();
        EXPECT_THROW(folder.Read(names, 100, take), platform::FileError)
            << (names.empty() ? "" : names.back());
        EXPECT_EQ(bytes, "");
    }
}

TEST_F(ConfinedFolderTest, NothingOutsideIsMadeOrRemoved) {
    const ConfinedFolder folder(in().string());
    folder.MakeFolders({"new", "deeper"});
    EXPECT_TRUE(fs::is_directory(in() / "new/deeper"));
    EXPECT_THROW(folder.MakeFolders({"dirlink", "made"}), platform::FileError);
    EXPECT_THROW(folder.MakeFolders({"f", "made"}), platform::FileError);
    EXPECT_FALSE(fs::exists(outside() / "made"));

    EXPECT_FALSE(folder.RemoveFile({"filelink"}));
    EXPECT_FALSE(folder.RemoveFile({"dirlink", "f"}));
    EXPECT_FALSE(folder.RemoveFile({"fifo"}));
    EXPECT_FALSE(folder.RemoveEmptyFolder({"dirlink", "empty"}));
    EXPECT_TRUE(fs::exists(outside() / "f"));
    EXPECT_TRUE(fs::exists(outside() / "empty"));
    EXPECT_TRUE(fs::is_symlink(in() / "filelink"));
    EXPECT_TRUE(fs::exists(fs::symlink_status(in() / "fifo")));

    EXPECT_TRUE(folder.RemoveFile({"d", "f"}));
    EXPECT_FALSE(folder.RemoveEmptyFolder({"new"}));  // it holds deeper
    EXPECT_TRUE(folder.RemoveEmptyFolder({"new", "deeper"}));
    EXPECT_FALSE(fs::exists(in() / "d/f"));
    EXPECT_FALSE(fs::exists(in() / "new/deeper"));
}

}  // namespace

namespace {

// A file is made and renamed inside the folder held when it was made: the folder swapped for a
// link to another before the commit, the new file lands in the folder itself, wherever it lies
// now, and nothing reaches the link's folder. A link, a FIFO or a folder under the name is
// refused, and so is a link on the way.
TEST_F(ConfinedFolderTest, AReplacementIsWrittenInsideTheFolderItWasMadeIn) {
    const ConfinedFolder folder(in().string());
    {
        platform::ReplacementFile file = folder.Replace({"d", "new"});
        file.Write("made", 4);
        fs::rename(in() / "d", root_ / "moved");
        fs::create_directory_symlink(outside(), in() / "d");
        file.Commit();
    }
    EXPECT_EQ(ReadFile(root_ / "moved/new"), "made");
    EXPECT_FALSE(fs::exists(outside() / "new"));
    EXPECT_EQ(std::distance(fs::directory_iterator(outside()), {}), 2);  // f and empty/

    for (const std::vector<std::string>& names : std::vector<std::vector<std::string>>{
             {"filelink"}, {"fifo"}, {"d"}, {"dirlink", "f"}, {"d", "new"}}) {
        SCOPED_TRACE(names.back());
        EXPECT_THROW(folder.Replace(names), platform::FileError);
    }
    EXPECT_EQ(ReadFile(outside() / "f"), "outside");
}

// A transfer that must begin again gets a second file the way the first was made: in the
// folder held then, though the first is gone and the folder's name now leads elsewhere.
TEST_F(ConfinedFolderTest, AReplacementIsMadeAgainInTheSameHeldFolder) {
    const ConfinedFolder folder(in().string());
    std::function<platform::ReplacementFile()> remake;
    {
        platform::ReplacementFile first = folder.Replace({"d", "again"});
        first.Write("first", 5);
        remake = first.Remaker();
    }  // not committed: gone
    fs::rename(in() / "d", root_ / "moved");
    fs::create_directory_symlink(outside(), in() / "d");
    {
        platform::ReplacementFile second = remake();
        second.Write("second", 6);
        second.Commit();
    }
    EXPECT_EQ(ReadFile(root_ / "moved/again"), "second");
    EXPECT_FALSE(fs::exists(outside() / "again"));
    // Nothing but the file itself is left of the two transfers.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "moved"), {}), 2);  // f and again
}

// What a folder's names are, tried there: this one tells case apart; what a list shows.
TEST_F(ConfinedFolderTest, ItsNameRulesAndEntriesAreReadThere) {
    const ConfinedFolder folder(in().string());
    const platform::NameRules rules = folder.RulesOf({});
    EXPECT_FALSE(rules.foldsCase);
    EXPECT_EQ(rules.longestName, 255u);
    std::map<std::string, EntryKind> listed;
    for (const platform::FolderEntry& e : folder.List({})) listed[e.name] = e.kind;
    EXPECT_EQ(listed, (std::map<std::string, EntryKind>{{"f", EntryKind::File},
                                                        {"d", EntryKind::Folder},
                                                        {"fifo", EntryKind::Fifo},
                                                        {"dirlink", EntryKind::Link},
                                                        {"filelink", EntryKind::Link}}));
    EXPECT_THROW(folder.List({"dirlink"}), platform::FileError);
    EXPECT_EQ(folder.Snapshot({"d", "f"}).Bytes(), "below");
    EXPECT_FALSE(folder.Snapshot({"filelink"}).Ok());
}

}  // namespace
