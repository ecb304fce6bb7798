// tethrakit.exe's menus and keys, as menu_probe.exe reads them back from the real HMENUs and
// accelerator table under Wine, checked against the core's command table by the same check the
// Qt window's menus pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/window/CommandTableCheck.h"
#include "tests/windows/Subprocess.h"
#include "tests/windows/WinePrefix.h"

namespace {

namespace fs = std::filesystem;

// Runs the probe once, rebuilds the menus from its tab-separated lines and passes when the
// comparison with the core returns no differences. Lines are read in order: a menu or context line
// chooses where the items after it go. Fields adds the empty last field that getline leaves out
// after a final tab, so "item", a tab, "x" and a tab give three fields, enough for an item.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

TEST(WineMenus, MenusAndKeysAreTheCoresCommandTable) {
    ASSERT_TRUE(fs::exists(MENU_PROBE_EXE)) << "scripts/setup installs the mingw-w64 compiler";
    SharedPrefix();
    const fs::path folder = NewFolder("tethrakit-menus");
    const RunResult r = RunProgram({kWine, MENU_PROBE_EXE}, folder);
    // Removed before the status is asserted, because a failed ASSERT leaves the test at once.
    fs::remove_all(folder);
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    commandcheck::DrawnCommands drawn;
    commandcheck::DrawnMenu* menu = nullptr;
    std::istringstream lines(Lines(r.out));
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> fields = Fields(line);
        if (fields.empty()) continue;
        if (fields[0] == "menu") {
            drawn.bar.push_back({fields.size() > 1 ? fields[1] : "", {}});
            // Taken again after each push_back, as growing the bar may move the menus already in
            // it.
            menu = &drawn.bar.back();
        } else if (fields[0] == "context") {
            menu = &drawn.context;
        } else if (fields[0] == "-" && menu) {
            menu->items.push_back({"-", "", {}});
        } else if (fields[0] == "item" && menu && fields.size() >= 3) {
            commandcheck::DrawnItem item{fields[1], fields[2], {}};
            // "A,B" gives two keys; a missing or empty field gives none.
            std::istringstream keys(fields.size() > 3 ? fields[3] : "");
            for (std::string key; std::getline(keys, key, ',');) item.keys.push_back(key);
            menu->items.push_back(item);
        }
    }
    const std::vector<std::string> differences = commandcheck::DifferencesFromCore(drawn);
    EXPECT_TRUE(differences.empty()) << commandcheck::Joined(differences) << r.out;
}

}  // namespace
