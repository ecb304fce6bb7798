// The Windows window's placement under Wine: values stored in the registry that no screen
// could show (a width of 99999999, a font of 100000 pixels) come back within the screens and a
// readable font; ordinary ones come back as stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/windows/Subprocess.h"
#include "tests/windows/WinePrefix.h"

namespace {

namespace fs = std::filesystem;

const std::string kKey = "HKEY_CURRENT_USER\\Software\\Corvane\\Ferrow Tethra kit\\Form1";

struct Loaded {
    long left = 0, top = 0, width = 0, height = 0, fontSize = 0;
    long screenLeft = 0, screenTop = 0, screenWidth = 0, screenHeight = 0;
};

TEST(WinePlacement, StoredValuesNoScreenCouldShowAreBroughtWithinBounds) {
    ASSERT_TRUE(fs::exists(PLACEMENT_PROBE_EXE)) << "scripts/setup installs the cross compiler";
    SharedPrefix();
    const fs::path folder = NewFolder("tethrakit-placement");
    const struct {
        const char* what;
        std::string left, width, height, fontSize;
        bool asStored;
    } cases[] = {
        {"ordinary", "30", "500", "400", "-15", true},
        {"outlandish", "-2000000000", "99999999", "99999999", "100000", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One import per case: each Wine program run costs a second.
        const fs::path reg = folder / "placement.reg";
        std::ofstream(reg) << "REGEDIT4\n\n[" << kKey << "]\n\"Left\"=\"" << c.left
                           << "\"\n\"Top\"=\"40\"\n\"Width\"=\"" << c.width << "\"\n\"Height\"=\""
                           << c.height << "\"\n\"FontSize\"=\"" << c.fontSize << "\"\n";
        const RunResult set = RunProgram({kWine, "regedit", "/S", "Z:" + reg.string()}, folder);
        ASSERT_EQ(set.status, 0) << set.out << set.err;
        const RunResult r = RunProgram({kWine, PLACEMENT_PROBE_EXE}, folder);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        Loaded l;
        std::string screen;
        std::istringstream(Lines(r.out)) >> l.left >> l.top >> l.width >> l.height >> l.fontSize >>
            screen >> l.screenLeft >> l.screenTop >> l.screenWidth >> l.screenHeight;
        ASSERT_EQ(screen, "SCREEN") << r.out;
        if (c.asStored) {
            EXPECT_EQ(l.left, 30);
            EXPECT_EQ(l.top, 40);
            EXPECT_EQ(l.width, 500);
            EXPECT_EQ(l.height, 400);
            EXPECT_EQ(l.fontSize, -15);
        } else {
            EXPECT_EQ(l.width, l.screenWidth);
            EXPECT_EQ(l.height, l.screenHeight);
            EXPECT_EQ(l.left, l.screenLeft - l.width);
            EXPECT_EQ(l.fontSize, 72);
        }
    }
    fs::remove_all(folder);
}

}  // namespace
