// The PC files of a transfer: each failure names its step and the system's code, and a
// replacement file never leaves a trace unless it was committed.
#include "platform/Files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "tests/common/TestFiles.h"

namespace fs = std::filesystem;
using Step = platform::FileError::Step;

namespace {

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tethra-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.insert(entry.path().filename());
        return names;
    }
    fs::path dir_;
};

}  // namespace

TEST_F(FilesTest, EachFailureNamesItsStepAndCode) {
    const std::string missing = (dir_ / "missing").string();
    const std::string folder = dir_.string();
    const std::string inMissingFolder = (dir_ / "no such folder" / "OBJ").string();
    const struct {
        const char* name;
        std::function<void()> action;
        Step step;
        int code;
    } cases[] = {
        {"open a missing file", [&] { platform::InputFile::Open(missing); }, Step::Open, ENOENT},
        {"read a folder",
         [&] {
             char buffer[16];
             platform::InputFile::Open(folder).Read(buffer, sizeof buffer);
         },
         Step::Read, EISDIR},
        {"replace a folder", [&] { platform::ReplacementFile::Create(folder); }, Step::Open,
         EISDIR},
        {"create in a missing folder", [&] { platform::ReplacementFile::Create(inMissingFolder); },
         Step::Open, ENOENT},
        {"commit over a folder that came meanwhile",
         [&] {
             const fs::path target = dir_ / "late";
             platform::ReplacementFile file = platform::ReplacementFile::Create(target.string());
             fs::create_directories(target / "inside");
             file.Commit();
         },
         Step::Replace, EISDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.action();
            ADD_FAILURE() << "no failure";
        } catch (const platform::FileError& e) {
            EXPECT_EQ(e.FailedStep(), c.step);
            EXPECT_EQ(e.Code(), c.code);
        }
    }
    fs::remove_all(dir_ / "late");
    EXPECT_TRUE(Names().empty());  // no part file of any failed replacement is left
}

TEST_F(FilesTest, AReplacementTakesTheNameOnlyWhenCommitted) {
    const fs::path target = dir_ / "OBJ";
    std::ofstream(target) << "older content";
    {
        platform::ReplacementFile file = platform::ReplacementFile::Create(target.string());
        file.Write("new", 3);
        EXPECT_EQ(Names().size(), 2u);  // written beside the name
    }
    EXPECT_EQ(ReadFile(target), "older content");
    EXPECT_EQ(Names(), std::set<std::string>{"OBJ"});

    platform::ReplacementFile file = platform::ReplacementFile::Create(target.string());
    file.Write("new ", 4);
    file.Write("content", 7);
    file.Commit();
    EXPECT_EQ(ReadFile(target), "new content");
    EXPECT_EQ(Names(), std::set<std::string>{"OBJ"});
}

// A name that holds a link, a FIFO or a device is never turned into a regular file: a link is
// refused (its caller writes through it by naming what it leads to), a FIFO or a device takes
// the bytes as cp gives them, and a FIFO nobody reads fails at once instead of waiting.
TEST_F(FilesTest, ANameThatIsNoRegularFileIsNeverReplaced) {
    const fs::path target = dir_ / "target";
    std::ofstream(target) << "kept";
    const fs::path link = dir_ / "link";
    fs::create_symlink(target, link);
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    try {
        platform::ReplacementFile::Create(link.string());
        ADD_FAILURE() << "a link was taken";
    } catch (const platform::FileError& e) {
        EXPECT_EQ(e.FailedStep(), Step::Open);
        EXPECT_EQ(e.Reason(), "it is a symbolic link, which is not replaced");
    }

    platform::ReplacementFile unread = platform::ReplacementFile::Create(fifo.string());
    unread.Write("abc", 3);
    try {
        unread.Commit();
        ADD_FAILURE() << "a FIFO without a reader took the bytes";
    } catch (const platform::FileError& e) {
        EXPECT_EQ(e.Code(), ENXIO);
        EXPECT_EQ(e.Reason(), "no program reads the FIFO");
    }

    fs::create_symlink("/dev/null", dir_ / "null");  // as /dev/stdout leads to a pipe
    for (const fs::path& device : {fs::path("/dev/null"), dir_ / "null"}) {
        platform::ReplacementFile null = platform::ReplacementFile::Create(device.string());
        null.Write("abc", 3);
        null.Commit();
    }

    // A link planted under the name while the transfer ran is left as it is.
    const fs::path late = dir_ / "late";
    {
        platform::ReplacementFile planted = platform::ReplacementFile::Create(late.string());
        planted.Write("abc", 3);
        fs::create_symlink(target, late);
        EXPECT_THROW(planted.Commit(), platform::FileError);
    }

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_symlink(late));
    EXPECT_EQ(ReadFile(target), "kept");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/null")));
    EXPECT_TRUE(fs::is_symlink(dir_ / "null"));
    EXPECT_EQ(Names(), (std::set<std::string>{"fifo", "late", "link", "null", "target"}));
}

TEST_F(FilesTest, AFifoWithAReaderGetsTheBytes) {
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string read;
    std::thread reader([&] { read = ReadFile(fifo); });  // blocks in open until the writer
    platform::ReplacementFile file = platform::ReplacementFile::Create(fifo.string());
    file.Write("object bytes", 12);
    for (int tries = 0;; ++tries) {  // the reader may not have opened its end yet
        try {
            file.Commit();
            break;
        } catch (const platform::FileError& e) {
            ASSERT_EQ(e.Code(), ENXIO);
            ASSERT_LT(tries, 500);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    reader.join();
    EXPECT_EQ(read, "object bytes");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
}

TEST_F(FilesTest, LinksLeadToWhatTheyNameAndADanglingOneIsRefused) {
    const fs::path target = dir_ / "target";
    std::ofstream(target) << "x";
    fs::create_symlink(target, dir_ / "first");
    fs::create_symlink(dir_ / "first", dir_ / "second");
    fs::create_symlink(dir_ / "nothing", dir_ / "dangling");
    EXPECT_EQ(platform::ResolveLinks((dir_ / "second").string()), fs::canonical(target).string());
    EXPECT_EQ(platform::ResolveLinks(target.string()), target.string());
    EXPECT_EQ(platform::ResolveLinks((dir_ / "new").string()), (dir_ / "new").string());
    try {
        platform::ResolveLinks((dir_ / "dangling").string());
        ADD_FAILURE() << "a dangling link resolved";
    } catch (const platform::FileError& e) {
        EXPECT_EQ(e.Code(), ENOENT);
        EXPECT_EQ(e.Reason(), "it is a symbolic link that leads nowhere");
    }
    EXPECT_FALSE(fs::exists(dir_ / "nothing"));
}

// A part file is locked while its transfer runs: what a killed run left is unlocked and goes;
// anything else stays, whatever it is called, the names an older run used and any user's file
// that ends like a part file included.
TEST_F(FilesTest, OnlyStalePartFilesOfThisProgramAreRemoved) {
    const fs::path outside = dir_ / "outside";
    fs::create_directory(outside);
    std::ofstream(outside / "precious") << "keep";
    const auto make = [&](const std::string& name) { std::ofstream(dir_ / name) << "part"; };
    make(".tethra-part-AbC123xy");  // stale
    make(".tethra-part-x9Y8z7Qw");  // stale
    make(".tethra-part-AbC12");     // not the pattern
    make(".tethra-part-AbC1234567");
    make("thesis.part-final1");  // a user's
    make("video.part-000001");
    make("OBJ.part-AbC123");
    make("notes.txt");
    make(".tethra-part-Qw3rtyUi");
    const int live = ::open((dir_ / ".tethra-part-Qw3rtyUi").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    fs::create_symlink(outside / "precious", dir_ / ".tethra-part-Lnk12345");
    fs::create_directory(dir_ / ".tethra-part-Dir12345");

    platform::RemoveStalePartFiles(dir_.string());
    ::close(live);
    EXPECT_EQ(Names(),
              (std::set<std::string>{"outside", ".tethra-part-AbC12", ".tethra-part-AbC1234567",
                                     "thesis.part-final1", "video.part-000001", "OBJ.part-AbC123",
                                     "notes.txt", ".tethra-part-Qw3rtyUi", ".tethra-part-Lnk12345",
                                     ".tethra-part-Dir12345"}));
    EXPECT_EQ(ReadFile(outside / "precious"), "keep");

    // A new replacement clears what a dead run left in its folder, and only that.
    make(".tethra-part-Dead0123");
    platform::ReplacementFile file = platform::ReplacementFile::Create((dir_ / "NEW").string());
    EXPECT_FALSE(fs::exists(dir_ / ".tethra-part-Dead0123"));
    EXPECT_TRUE(fs::exists(dir_ / "thesis.part-final1"));
}

// The part file's name does not grow with the destination's: a name of 255 bytes, the longest
// a folder takes, is written and replaced.
TEST_F(FilesTest, TheLongestNameIsReplaced) {
    const std::string name(255, 'n');
    for (const char* bytes : {"first", "second"}) {
        platform::ReplacementFile file = platform::ReplacementFile::Create((dir_ / name).string());
        file.Write(bytes, std::strlen(bytes));
        file.Commit();
        EXPECT_EQ(ReadFile(dir_ / name), bytes);
    }
    EXPECT_EQ(Names(), std::set<std::string>{name});
}

// Reading a file for a put: the bytes of a regular file at once, and nothing that could keep
// the read waiting or going for ever.
TEST_F(FilesTest, ASnapshotReadsRegularFilesOnly) {
    const fs::path file = dir_ / "object";
    std::ofstream(file, std::ios::binary) << std::string(3000, 'k');
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(platform::FileSnapshot::Take(file.string()).Bytes(), std::string(3000, 'k'));
    const struct {
        std::string path;
        Step step;
        int code;
    } refused[] = {
        {fifo.string(), Step::Open, EINVAL},  // nobody writes to it
        {"/dev/zero", Step::Open, EINVAL},    // never ends
        {dir_.string(), Step::Read, EISDIR},  // as it always read
        {(dir_ / "missing").string(), Step::Open, ENOENT},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        const platform::FileSnapshot snapshot = platform::FileSnapshot::Take(c.path);
        EXPECT_FALSE(snapshot.Ok());
        try {
            snapshot.Bytes();
            ADD_FAILURE() << "read";
        } catch (const platform::FileError& e) {
            EXPECT_EQ(e.FailedStep(), c.step);
            EXPECT_EQ(e.Code(), c.code);
        }
    }
}
