/*
 * Checks the folder platform::GetTempDir makes or reuses for the current user. The fixture points
 * TMPDIR at a fresh mkdtemp folder, so a test can first plant a link or an open folder at the
 * expected name, tethra- plus the user id. TMPDIR belongs to the whole process, so tests in it
 * must run one after another.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/TempFolder.h"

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
    const std::string dir = platform::GetTempDir();
    ASSERT_EQ(dir.back(), '/');
    EXPECT_EQ(dir.rfind(base_ + "/", 0), 0u);
    struct stat st {};
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(platform::GetTempDir(), dir);  // stable between calls
}

TEST_F(TempDirTest, RefusesALinkPlantedInItsPlace) {
    const std::string target = base_ + "/elsewhere";
    std::filesystem::create_directory(target);
    std::filesystem::create_directory_symlink(target,
                                              base_ + "/tethra-" + std::to_string(::getuid()));
    EXPECT_THROW(platform::GetTempDir(), std::runtime_error);
}

TEST_F(TempDirTest, TightensAnOpenFolder) {
    // The umask may cut mkdir's mode, for example 0777 to 0755 under 022, so chmod is what opens
    // it fully.
    const std::string dir = base_ + "/tethra-" + std::to_string(::getuid());
    ::mkdir(dir.c_str(), 0777);
    ::chmod(dir.c_str(), 0777);
    platform::GetTempDir();
    struct stat st {};
    ::lstat(dir.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}
