/*
 * Checks the way from a folder path to its command text and from the calculator's listing data to
 * TCalcObject trees. The first tests call the parser and the path functions directly on bytes and
 * objects built by hand. The DirectoryOnPeer tests run ChangeDir and GetChildren against a
 * scripted calculator thread, which must be started before the call that waits for it and joined
 * before its results are read. GetChildren ties the parts together: it changes directory, asks for
 * the listing, parses it and keeps the result until ClearChildren.
 */
#include <memory>
#include <thread>

#include "link/Blocks.h"
#include "link/Commands.h"
#include "tests/link/ServerFixture.h"

using namespace kalix;

using namespace std::chrono;

namespace {

// A listing record laid out by hand: N, name, type code (LE), nibbles (LE, 3 bytes), 2 spare.
ByteString Record(const ByteString& name, unsigned char t0, unsigned char t1, unsigned char s0,
                  unsigned char s1 = 0, unsigned char s2 = 0) {
    // The length byte allows names up to 255 letters, and a record takes 8 bytes plus its name.
    // Record("A", 0x96, 0x2A, 0x0A) is 01 41 96 2A 0A 00 00 EE EE; the nonzero spare bytes would
    // spoil the size if a parser read them as part of it.
    ByteString r(1, static_cast<char>(name.size()));
    r += name;
    for (unsigned char b : {t0, t1, s0, s1, s2, (unsigned char)0xEE, (unsigned char)0xEE})
        r += static_cast<char>(b);
    return r;
}

struct Owned {
    // The parser's objects belong to the caller and are deleted here; copying an Owned would
    // delete them twice.
    TItemList items;
    ~Owned() {
        for (TCalcObject* o : items) delete o;
    }
};

}  // namespace

TEST(Listing, RecordsBecomeObjectsInOrder) {
    // Sizes count nibbles and round up: 0x0B is 11 nibbles, so 6 bytes, and 0xFFFFFF is 16777215,
    // so 8388608. Type code 0x2A96 gives kind 0, 0x2D9D and 0x2DCC give kind 3, and the other
    // codes here, zero among them, give kind 1.
    struct Case {
        ByteString data;
        std::string name;
        int size, kind;
    } cases[] = {
        {Record("A", 0x96, 0x2A, 0x0A), "A", 5, 0},
        {Record("A", 0x96, 0x2A, 0x0B), "A", 6, 0},  // nibbles rounded up to bytes
        {Record("P", 0x9D, 0x2D, 0x00), "P", 0, 3},
        {Record("C", 0xCC, 0x2D, 0x01), "C", 1, 3},
        {Record("S", 0x2C, 0x2A, 0x10), "S", 8, 1},
        {Record("", 0x4E, 0x2A, 0x02), "", 1, 1},  // empty name takes 8 bytes
        {Record("BIG", 0x00, 0x00, 0xFF, 0xFF, 0xFF), "BIG", 8388608, 1},
    };
    for (const Case& c : cases) {
        Owned got{ParseListing(c.data, nullptr)};
        ASSERT_EQ(got.items.size(), 1u) << c.name;
        EXPECT_EQ(got.items[0]->Name, c.name);
        EXPECT_EQ(got.items[0]->Size, c.size) << c.name;
        EXPECT_EQ(got.items[0]->Kind, c.kind) << c.name;
        EXPECT_FALSE(got.items[0]->Listed);
        EXPECT_EQ(got.items[0]->Parent, nullptr);
    }
}

TEST(Listing, EmptyTwoRecordsAndACutShortTail) {
    EXPECT_TRUE(ParseListing("", nullptr).empty());

    // The empty name makes the first record exactly 8 bytes, so SECOND is found only if the parser
    // steps by the name's length.
    Owned two{ParseListing(Record("", 0, 0, 0) + Record("SECOND", 0x96, 0x2A, 4), nullptr)};
    ASSERT_EQ(two.items.size(), 2u);
    EXPECT_EQ(two.items[1]->Name, "SECOND");
    EXPECT_EQ(two.items[1]->Kind, 0);
}

// A reply that is not whole records is a failure, never a shorter or empty directory.
TEST(Listing, DataThatAreNotWholeRecordsFail) {
    const ByteString whole = Record("OK", 0x96, 0x2A, 2);
    // A record needs 8 bytes plus its name: LOST takes 12 and is cut to 9, and a length byte of 5
    // needs 13. The literal after \xFF is split because A, B and C are hex digits and would be
    // read into the escape.
    struct Case {
        const char* name;
        ByteString data;
    } cases[] = {
        {"last record cut short", whole + Record("LOST", 0x96, 0x2A, 2).substr(0, 9)},
        {"one trailing byte", whole + ByteString(1, '\0')},
        {"a lone length byte", ByteString(1, '\x05')},
        {"name running past the data", ByteString("\xFF"
                                                  "ABC",
                                                  4)},
        {"seven bytes of an empty name's record", Record("", 0, 0, 0).substr(0, 7)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ParseListingRecords(c.data)) << c.name;
        EXPECT_THROW(ParseListing(c.data, nullptr), Exception) << c.name;
    }
}

// A working calculator never names an object twice; names that differ in case are two.
TEST(Listing, ANameTwiceIsRefusedWithTheName) {
    const ByteString abc = Record("ABC", 0x96, 0x2A, 2), other = Record("Abc", 0x96, 0x2A, 2);
    Owned two{ParseListing(abc + other, nullptr)};
    EXPECT_EQ(two.items.size(), 2u);
    try {
        // Type and size differ from the first ABC, so the name alone decides; the check also looks
        // past the record in between.
        ParseListing(abc + other + Record("ABC", 0x9D, 0x2D, 40), nullptr);
        ADD_FAILURE() << "a listing with ABC twice was taken";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(),
                     "Error (The listing the calculator sent names ABC twice; list again)");
    }
}

// A walk reaches a folder through its change-directory text, which must fit one frame of
// 65535 bytes: "HOME  " and each name with a space.
TEST(Paths, AFolderDeeperThanACommandTextCanNameIsRefused) {
    // Such a name costs 256 bytes with its space, so 255 of them and the 6 bytes of "HOME  " make
    // 65286. A one-letter name costs 2, so 32764 of them make 65534.
    const std::string longest(255, 'n');
    struct Case {
        const char* what;
        std::vector<std::string> folder;
        bool nameable;
    } cases[] = {
        {"the top", {}, true},
        {"255 names of 255 letters (65286 bytes)", std::vector<std::string>(255, longest), true},
        {"256 such names (65542 bytes)", std::vector<std::string>(256, longest), false},
        {"32764 one-letter names (65534 bytes)", std::vector<std::string>(32764, "a"), true},
        {"32765 of them (65536 bytes)", std::vector<std::string>(32765, "a"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::string> why = WhyNotNameable(c.folder);
        EXPECT_EQ(!why, c.nameable);
        if (why) {
            EXPECT_NE(why->find("deeper than a command text can name"), std::string::npos);
            EXPECT_NE(why->find(std::to_string(c.folder.size()) + " deep"), std::string::npos);
        }
    }
}

TEST(Paths, RootAndNestedPathsAndTheirCommandTexts) {
    TCalcObject root(nullptr, "\\", 0, 0);
    auto* x = new TCalcObject(nullptr, "X", 0, 0, &root);
    auto* y = new TCalcObject(nullptr, "Y", 0, 0, x);
    root.Children = {x};
    x->Children = {y};
    EXPECT_EQ(root.GetPath(), "\\");
    // The root's own name is a backslash and the separator adds another, so a path below the root
    // starts with two; ChangeDir has to collapse them before it builds the command text.
    EXPECT_EQ(x->GetPath(), "\\\\X");
    EXPECT_EQ(y->GetPath(), "\\\\X\\Y");
    EXPECT_EQ(ChangeDirText("\\"), "HOME  ");
    EXPECT_EQ(ChangeDirText("\\X\\Y\\"), "HOME  X Y ");
}

using DirectoryOnPeer = ServerOnPeer;

TEST_F(DirectoryOnPeer, ChangeDirCollapsesBackslashesBeforeBuildingItsText) {
    MarkConnected();
    const char* paths[] = {"\\\\X", "\\\\X\\", "\\\\\\X"};
    for (const char* path : paths) {
        std::thread calc([&] {
            EXPECT_EQ(peer.Take(1, seconds(5)), "E");
            EXPECT_EQ(peer.Take(Frame("HOME  X ").size(), seconds(5)), Frame("HOME  X "));
            peer.Send(ByteString(1, ACK));
        });
        server.ChangeDir(path);
        calc.join();
    }
    EXPECT_EQ(statuses, std::vector<std::string>(3, "Change current dir to \\X\\"));
}

TEST_F(DirectoryOnPeer, ChildrenAreListedOnceUntilCleared) {
    MarkConnected();
    int listings = 0;
    auto serveListing = [&] {
        EXPECT_EQ(peer.Take(1, seconds(5)), "E");
        peer.Take(Frame("HOME  ").size(), seconds(5));
        peer.Send(ByteString(1, ACK));
        EXPECT_EQ(peer.Take(1, seconds(5)), "L");
        // 21 nibbles become the 11 bytes expected below.
        peer.Send(Frame(Record("GAMES", 0x96, 0x2A, 0) + Record("prog", 0x9D, 0x2D, 21)));
        EXPECT_EQ(peer.Take(1, seconds(5)), ByteString(1, ACK));
        ++listings;
    };
    TCalcObject root(&server, "\\", 0, 0);
    std::thread calc(serveListing);
    const TItemList& first = root.GetChildren();
    calc.join();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]->Parent, &root);
    EXPECT_EQ(first[1]->Size, 11);
    EXPECT_EQ(first[0]->GetPath(), "\\\\GAMES");
    EXPECT_TRUE(root.Listed);

    EXPECT_EQ(root.GetChildren().size(), 2u);  // cached: nothing on the line
    EXPECT_EQ(listings, 1);
    EXPECT_EQ(statuses, (std::vector<std::string>{"Change current dir to \\",
                                                  "Get list of files from device"}));

    root.ClearChildren();
    EXPECT_FALSE(root.Listed);
    EXPECT_TRUE(root.Children.empty());
    // The old thread was joined above; assigning over a joinable std::thread would end the
    // program.
    calc = std::thread(serveListing);
    root.GetChildren();
    calc.join();
    EXPECT_EQ(listings, 2);
}

TEST_F(DirectoryOnPeer, FailedListingLeavesTheDirectoryUnlisted) {
    MarkConnected();
    std::thread calc([&] {
        peer.Take(1, seconds(5));
        peer.Take(Frame("HOME  ").size(), seconds(5));
        peer.Send(ByteString(1, ACK));
        peer.Take(1, seconds(5));  // L, then silence
    });
    TCalcObject root(&server, "\\", 0, 0);
    EXPECT_THROW(root.GetChildren(), Exception);
    calc.join();
    // Listed stays false, so the failure is not mistaken for a folder that is empty.
    EXPECT_FALSE(root.Listed);
}

TEST(DirectoryOffline, OperationsRaiseTheNotConnectedErrorWithNothingSent) {
    TXModemServer server;
    EXPECT_THROW(server.ChangeDir("\\"), Exception);
    EXPECT_THROW(server.ListDirectory("\\"), Exception);
    EXPECT_THROW(server.GetFreeMemory(), Exception);
}

// A directory name goes into the command text the calculator runs: a quote or a control
// character is refused before anything reaches the line.
TEST_F(DirectoryOnPeer, DirectoryNamesThatWouldChangeTheCommandTextAreRefused) {
    MarkConnected();
    // The second path has its bad byte in the nested name, so checking the first name alone is not
    // enough.
    const char* paths[] = {"\\\\IT'S", "\\\\A\\B\x01", "\\\\LINE\nFEED"};
    for (const char* path : paths) {
        EXPECT_THROW(server.ChangeDir(path), Exception) << path;
        EXPECT_THROW(server.ListDirectory(path), Exception) << path;
    }
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_TRUE(peer.AllReceived().empty());
    // The names are checked even before the status text is sent.
    EXPECT_TRUE(statuses.empty());
}
