#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/StringPack.h"
#include "support/Utils.h"

TEST(Checks, StandardCheckValues) {
    EXPECT_EQ(CrcArc16(0, "123456789") & 0xFFFF, 0xBB3Du);
    EXPECT_EQ(NibbleCRC("123456789"), 0x2189u);
    EXPECT_EQ(NibbleCRC(""), 0u);
    EXPECT_EQ(CrcArc16(0, ""), 0u);
    EXPECT_EQ(ByteSum("abc"), 0x26);
    EXPECT_EQ(ByteSum(""), 0);
    EXPECT_EQ(ByteSum(std::string("\xFF\x01\x00", 3)), 0);
}

TEST(ReplaceAll, OnePassLeftToRight) {
    struct Case {
        const char *s, *oldText, *newText, *expected;
    } cases[] = {
        {"aaa", "aa", "b", "ba"},
        {"\\\\\\", "\\\\", "\\", "\\\\"},  // three backslashes leave two
        {"\\\\", "\\\\", "\\", "\\"},
        {"abc", "", "x", "abc"},          // an empty Old never occurs
        {"a b c", " ", "", "abc"},
        {"xyz", "q", "r", "xyz"},
        {"", "a", "b", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceAll(c.s, c.oldText, c.newText), c.expected) << c.s << " / " << c.oldText;
}

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tethra-test-XXXXXX";
        base_ = ::mkdtemp(tmpl);
        ::setenv("TMPDIR", base_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("TMPDIR");
        std::filesystem::remove_all(base_);
    }
    std::string base_;
};

TEST_F(TempDirTest, IsAPrivateFolderOfThisUserWithClosingSeparator) {
    const std::string dir = GetTempDir();
    ASSERT_EQ(dir.back(), '/');
    EXPECT_EQ(dir.rfind(base_ + "/", 0), 0u);
    struct stat st{};
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(GetTempDir(), dir);  // stable between calls
}

TEST_F(TempDirTest, RefusesALinkPlantedInItsPlace) {
    const std::string target = base_ + "/elsewhere";
    std::filesystem::create_directory(target);
    std::filesystem::create_directory_symlink(target,
                                              base_ + "/tethra-" + std::to_string(::getuid()));
    EXPECT_THROW(GetTempDir(), std::runtime_error);
}

TEST_F(TempDirTest, TightensAnOpenFolder) {
    const std::string dir = base_ + "/tethra-" + std::to_string(::getuid());
    ::mkdir(dir.c_str(), 0777);
    ::chmod(dir.c_str(), 0777);
    GetTempDir();
    struct stat st{};
    ::lstat(dir.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}
