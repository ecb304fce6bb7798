// The PC files of a transfer: each failure names its step and the system's code, and a
// replacement file never leaves a trace unless it was committed.
#include "platform/Files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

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
