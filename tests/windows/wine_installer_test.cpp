// The Windows installer as a user meets it, under 32-bit Wine (NSIS makes a 32-bit program) in a
// prefix of its own: silent and with its pages, for every user and for the current one; the
// window started from the Start menu and from the Finish page; the uninstaller run while the
// window is open. After each uninstall, nothing of the Kit is left on drive C: or in the
// registry, save the window's own settings when the user kept them.
//
// The prefix's server is not kept running: `wineserver -w` returning is the sign that every
// program of the prefix (the uninstaller's copy in the temporary folder, the window it closed)
// has ended, and that the registry is written out to the prefix's files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/windows/Subprocess.h"
#include "tests/windows/WinePrefix.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The loader that runs 32-bit and 64-bit programs alike.
const std::string kWineAny = "/usr/bin/wine";
const std::string kWineServer = "/usr/lib/wine/wineserver";
const std::string kProduct = "Corvane Kalix Tethra Kit";
const std::string kSetupTitle = kProduct + " Setup";
const std::string kUninstallTitle = kProduct + " Uninstall";
// The installer's own failure for a Windows it refuses.
constexpr int kRefusedStatus = 3;

std::string Lower(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool OfTheKit(const std::string& text) {
    const std::string lower = Lower(text);
    return lower.find("corvane") != std::string::npos || lower.find("tethra") != std::string::npos;
}

class WineInstaller : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!getenv("DISPLAY")) return;
        prefix_ = NewFolder("tethra-installer-wine");
        ::setenv("WINEPREFIX", prefix_.c_str(), 1);
        ::setenv("WINEDEBUG", "-all", 1);
        // No Mono or Gecko prompts, and no desktop entries written into the home folder for the
        // installer's shortcuts.
        ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d", 1);
        const auto start = std::chrono::steady_clock::now();
        bootStatus_ = RunProgram({kWineAny, "wineboot", "-i"}, prefix_, 300s).status;
        RunProgram({kWineServer, "-w"}, prefix_, 300s);
        std::cout << "32-bit capable prefix made in "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count()
                  << " ms\n";
    }
    static void TearDownTestSuite() {
        if (prefix_.empty()) return;
        RunProgram({kWineServer, "-k"}, prefix_);
        std::error_code ec;
        fs::remove_all(prefix_, ec);
    }
    void SetUp() override {
        // scripts/setup installs what these need: no skip when one is missing.
        ASSERT_TRUE(fs::exists(TETHRAKIT_INSTALLER) && fs::exists(WINDOW_PROBE_EXE))
            << "the installer was not built: the mingw-w64 cross compiler was missing when this "
               "build was configured";
        ASSERT_TRUE(getenv("DISPLAY")) << "no X server (tests/ui/run-under-xvfb gives one)";
        ASSERT_EQ(bootStatus_, 0);
        SetWindowsVersion("win10");
    }

    static fs::path DriveC() { return prefix_ / "drive_c"; }

    static void SetWindowsVersion(const std::string& version) {
        Wine({"reg", "add", "HKCU\\Software\\Wine", "/v", "Version", "/d", version, "/f"});
    }
    static RunResult Wine(const std::vector<std::string>& args,
                          std::chrono::seconds timeout = 120s) {
        std::vector<std::string> argv = {kWineAny};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv, prefix_, timeout);
    }
    // Every program of the prefix has ended.
    static bool AllEnded() { return RunProgram({kWineServer, "-w"}, prefix_, 180s).status == 0; }
    static bool WindowUp() { return Wine({WINDOW_PROBE_EXE, "status"}).status == 0; }
    // The window has done its first connection attempt (there is no calculator here).
    static bool WindowIdle() {
        const std::string status = Lines(Wine({WINDOW_PROBE_EXE, "status"}).out);
        return status.find("Not connected") != std::string::npos;
    }
    // Presses the control TEXT on the page of the window TITLE, once that page is up.
    static bool Press(const std::string& title, const std::string& text) {
        int x = 0, y = 0;
        const bool shown = Eventually([&] {
            const RunResult r = Wine({WINDOW_PROBE_EXE, "in", title, text});
            return r.status == 0 && static_cast<bool>(std::istringstream(r.out) >> x >> y);
        });
        if (!shown) return false;
        RunProgram(
            {"/usr/bin/xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"},
            prefix_);
        return true;
    }

    // Files and folders on drive C: whose names speak of the Kit, outside the temporary folders
    // (the uninstaller runs from a copy there, and the window keeps its fetched objects there).
    static std::vector<std::string> KitFiles() {
        std::vector<std::string> found;
        for (auto it = fs::recursive_directory_iterator(DriveC()); it != fs::end(it); ++it) {
            const fs::path& path = it->path();
            if (Lower(path.filename().string()) == "temp" && it->is_directory()) {
                it.disable_recursion_pending();
                continue;
            }
            if (OfTheKit(path.filename().string()))
                found.push_back(fs::relative(path, DriveC()).string());
        }
        return found;
    }
    static fs::path Find(const std::string& name) {
        for (const auto& entry : fs::recursive_directory_iterator(DriveC()))
            if (entry.path().filename() == name) return entry.path();
        return {};
    }
    // The registry keys of the Kit (as the prefix's files name them, "[Software\\Corvane]"), and
    // any value that names it elsewhere.
    static std::vector<std::string> KitRegistry(const std::string& file) {
        std::ifstream in(prefix_ / file);
        std::vector<std::string> found;
        for (std::string line; std::getline(in, line);)
            if (OfTheKit(line)) found.push_back(line.substr(0, line.find(']') + 1));
        return found;
    }
    static bool HasKey(const std::string& file, const std::string& key) {
        const std::vector<std::string> keys = KitRegistry(file);
        return std::ranges::find(keys, "[" + key + "]") != keys.end();
    }
    // What is left once the Kit is uninstalled: nothing, or only the window's settings.
    static void ExpectNothingLeft(bool settingsKept) {
        EXPECT_EQ(KitFiles(), std::vector<std::string>{});
        EXPECT_EQ(KitRegistry("system.reg"), std::vector<std::string>{});
        std::vector<std::string> user = KitRegistry("user.reg");
        const auto setting = [](const std::string& line) {
            return line == "[Software\\\\Corvane]" ||
                   line.starts_with("[Software\\\\Corvane\\\\Ferrow Tethra kit");
        };
        if (settingsKept) {
            // The window, asked to close, stored its place on the way out.
            EXPECT_NE(
                std::ranges::find(user, "[Software\\\\Corvane\\\\Ferrow Tethra kit\\\\Form1]"),
                user.end());
            std::erase_if(user, setting);
        }
        EXPECT_EQ(user, std::vector<std::string>{});
    }

    static inline fs::path prefix_;
    static inline int bootStatus_ = -1;
};

// A fresh Wine prefix says it is Windows 7, and Windows 8.1 is still too old: the installer
// stops before it writes anything, also when silent.
TEST_F(WineInstaller, RefusesWindowsOlderThan10Version1607) {
    for (const std::string version : {"win7", "win81"}) {
        SetWindowsVersion(version);
        EXPECT_EQ(Wine({TETHRAKIT_INSTALLER, "/S", "/AllUsers"}).status, kRefusedStatus) << version;
        ASSERT_TRUE(AllEnded());
        EXPECT_EQ(KitFiles(), std::vector<std::string>{}) << version;
        EXPECT_EQ(KitRegistry("system.reg"), std::vector<std::string>{}) << version;
    }
}

// Silent, for every user: the 64-bit Program Files and registry view; the window started from
// the Start menu; the silent uninstaller closes it and leaves its settings.
TEST_F(WineInstaller, SilentForAllUsersUninstallsWhileTheWindowRuns) {
    ASSERT_EQ(Wine({TETHRAKIT_INSTALLER, "/S", "/AllUsers"}).status, 0);
    ASSERT_TRUE(AllEnded());
    const fs::path folder = DriveC() / "Program Files" / "Corvane" / "Tethra Kit";
    for (const std::string name : {"tethrakit.exe", "tethra.exe", "Uninstall.exe", "README.txt",
                                   "Corvane Kalix Tethra Kit Help.html"})
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_FALSE(fs::exists(DriveC() / "Program Files (x86)" / "Corvane"));
    const std::string uninstallKey =
        "Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\CorvaneTethraKit";
    EXPECT_TRUE(HasKey("system.reg", uninstallKey));
    EXPECT_FALSE(HasKey("system.reg",
                        "Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\"
                        "CurrentVersion\\\\Uninstall\\\\CorvaneTethraKit"));

    const fs::path shortcut = DriveC() / "ProgramData" / "Microsoft" / "Windows" / "Start Menu" /
                              "Programs" / kProduct / (kProduct + ".lnk");
    ASSERT_TRUE(fs::exists(shortcut));
    Wine({"start", "/unix", shortcut.string()});
    ASSERT_TRUE(Eventually(WindowUp));
    ASSERT_TRUE(Eventually(WindowIdle));

    EXPECT_EQ(Wine({(folder / "Uninstall.exe").string(), "/S"}).status, 0);
    EXPECT_TRUE(AllEnded());
    ExpectNothingLeft(true);
}

// With its pages, for the current user: the user's own Programs folder and registry; the Finish
// page starts the window; the uninstaller from the Start menu closes it and, asked to, removes
// the settings too.
TEST_F(WineInstaller, PagesForTheCurrentUserRemoveTheSettingsWhenAsked) {
    Background setup({kWineAny, TETHRAKIT_INSTALLER});
    ASSERT_TRUE(Press(kSetupTitle, "&Next >"));
    ASSERT_TRUE(Press(kSetupTitle, "Install just for me"));
    ASSERT_TRUE(Press(kSetupTitle, "&Next >"));
    ASSERT_TRUE(Press(kSetupTitle, "&Install"));
    // The Finish page's "Start" box is ticked.
    ASSERT_TRUE(Press(kSetupTitle, "&Finish"));
    EXPECT_TRUE(setup.Ended(60s));
    EXPECT_TRUE(Eventually(WindowUp));

    const fs::path program = Find("tethrakit.exe");
    ASSERT_FALSE(program.empty());
    EXPECT_TRUE(
        program.generic_string().ends_with("/AppData/Local/Programs/Corvane/Tethra Kit/"
                                           "tethrakit.exe"))
        << program;
    const fs::path uninstall = Find("Uninstall " + kProduct + ".lnk");
    EXPECT_TRUE(uninstall.generic_string().find("/AppData/Roaming/Microsoft/Windows/Start Menu/") !=
                std::string::npos)
        << uninstall;
    // The registry's files are written when the prefix's programs end: ask the live one.
    EXPECT_EQ(Wine({"reg", "query",
                    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                    "CorvaneTethraKit",
                    "/v", "UninstallString"})
                  .status,
              0);
    ASSERT_TRUE(Eventually(WindowIdle));

    Wine({"start", "/unix", uninstall.string()});
    ASSERT_TRUE(Press(kUninstallTitle, "&Next >"));
    ASSERT_TRUE(Press(kUninstallTitle, "&Remove my settings"));
    ASSERT_TRUE(Press(kUninstallTitle, "&Uninstall"));
    ASSERT_TRUE(Press(kUninstallTitle, "&Finish"));
    EXPECT_TRUE(AllEnded());
    ExpectNothingLeft(false);
}

}  // namespace
