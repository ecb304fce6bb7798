// Calculator names as PC file names: every name comes back, and no file name made is one that
// Linux, Windows or macOS would refuse, read otherwise, or share with another name.
#include <gtest/gtest.h>

#include <set>

#include "backup/FileNames.h"

using namespace kalix::backup;

namespace {

// What no file name we make may be or hold.
void ExpectUsableEverywhere(const std::string& file) {
    EXPECT_FALSE(file.empty());
    EXPECT_LE(file.size(), kMaxFileNameBytes);
    EXPECT_NE(file, ".");
    EXPECT_NE(file, "..");
    EXPECT_EQ(file.find_first_of(std::string("<>:\"/\\|?*\0", 10)), std::string::npos);
    for (unsigned char c : file) EXPECT_FALSE(c < 0x20 || c == 0x7F) << int(c);
    EXPECT_NE(file.back(), '.');
    EXPECT_NE(file.back(), ' ');
}

TEST(BackupFileNames, MappedNamesComeBack) {
    const struct {
        std::string calc;
        std::string file;  // expected; empty: only checked for use and return
    } cases[] = {
        {"Hello", "Hello"},
        {"ruyLopez", "ruyLopez"},
        {"Gr\xFC\xDF", "Gr\xC3\xBC\xC3\x9F"},          // Latin-1 letters stay readable, in UTF-8
        {"\xAB prog \xBB", "\xC2\xAB prog \xC2\xBB"},  // program brackets
        {"", "%"},
        {".", "%2E"},
        {"..", "%2E%2E"},
        {"...", "%2E%2E%2E"},
        {"a.b", "a.b"},
        {"a/b", "a%2Fb"},
        {"a\\b", "a%5Cb"},
        {"100%", "100%25"},
        {"%41", "%2541"},  // looks like an escape: its own "%" is escaped
        {"Why?", "Why%3F"},
        {"<*>|\":", "%3C%2A%3E%7C%22%3A"},
        {"tab\tnl\n", "tab%09nl%0A"},
        {std::string("nul\0x", 5), "nul%00x"},
        {"\x7F\x85\x9F", "%7F%85%9F"},  // DEL and C1 controls
        {"Name.", "Name%2E"},           // Windows drops a trailing dot or space
        {"Name ", "Name%20"},
        {" lead", " lead"},
        {"CON", "%43ON"},
        {"con", "%63on"},
        {"Aux.txt", "%41ux.txt"},
        {"LPT9", "%4CPT9"},
        {"COM0", "COM0"},  // not a device
        {"CONSOLE", "CONSOLE"},
        {std::string(255, 'x'), std::string(255, 'x')},
        {std::string(127, '\xE9'), ""},  // 254 bytes of UTF-8: still whole
    };
    std::set<std::string> files;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calc);
        const std::string file = FileNameOf(c.calc);
        if (!c.file.empty()) {
            EXPECT_EQ(file, c.file);
        }
        ExpectUsableEverywhere(file);
        EXPECT_EQ(CalcNameOf(file), c.calc);
        EXPECT_TRUE(files.insert(file).second) << "shared file name " << file;
    }
}

// Names whose mapped form is too long are cut, told apart by a hash, and not taken back from
// the file name alone (the manifest keeps them).
TEST(BackupFileNames, LongNamesAreCutAndKeptApart) {
    const std::string cases[] = {
        std::string(255, '\xE9'),                       // 510 bytes of UTF-8
        std::string(254, '\xE9') + "a",                 // differs only at the end
        std::string(255, '/'),                          // 765 bytes of escapes
        std::string(100, 'a') + std::string(155, '?'),  // a cut inside the escapes
        std::string(101, 'a') + std::string(154, '?'),
        std::string(102, 'a') + std::string(153, '?'),
    };
    std::set<std::string> files;
    for (const std::string& calc : cases) {
        SCOPED_TRACE(calc);
        const std::string file = FileNameOf(calc);
        ExpectUsableEverywhere(file);
        EXPECT_EQ(CalcNameOf(file), std::nullopt);
        EXPECT_TRUE(files.insert(file).second) << "shared file name " << file;
        // Cut whole: what is left is valid UTF-8 made of whole escapes.
        const std::string kept = file.substr(0, file.find("%~"));
        EXPECT_TRUE(CalcNameOf(kept).has_value()) << kept;
    }
}

// A PC file name we did not make stands for the same name on the calculator.
TEST(BackupFileNames, PlainPcNamesAreTakenAsTheyAre) {
    EXPECT_EQ(CalcNameOf("Notes"), "Notes");
    EXPECT_EQ(CalcNameOf("caf\xC3\xA9"), "caf\xE9");
    EXPECT_EQ(CalcNameOf("50%off"), "50%off");            // no escape after the "%"
    EXPECT_EQ(CalcNameOf("%4a"), "J");                    // lower-case hex digits too
    EXPECT_EQ(CalcNameOf("\xE2\x82\xAC"), std::nullopt);  // the euro sign: not Latin-1
    EXPECT_EQ(CalcNameOf("bad\xC3"), std::nullopt);       // not UTF-8
}

}  // namespace
