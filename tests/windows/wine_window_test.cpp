// tethrakit.exe under Wine on an X server, connected through a COM port that is a link to a
// virtual calculator's terminal, driven as a user drives it: the pointer and keys come from
// xdotool, files reach the clipboard from the X side (Wine turns a text/uri-list into the
// shell's CF_HDROP, as a file copied in a Linux file manager), and what the window shows is
// read by window_probe.exe, a Win32 program in the same prefix. Screenshots of each step are
// kept in this test's build folder (winui-*.png).
//
// Wine cannot show a drag from Explorer here (there is none), so the test sends its file by a
// paste; the drop takes the same path from the file list on (MainWindow::PutFiles).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/VirtualCalculator.h"
#include "tests/windows/Subprocess.h"
#include "tests/windows/WinePrefix.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The local path of a file:// url (Wine writes every byte of it as %XX).
fs::path LocalPathOf(const std::string& url) {
    const std::string prefix = "file://";
    if (url.rfind(prefix, 0) != 0) return {};
    std::string path;
    for (std::size_t i = prefix.size(); i < url.size() && url[i] != '\r' && url[i] != '\n'; ++i) {
        if (url[i] == '%' && i + 2 < url.size()) {
            path += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += url[i];
        }
    }
    return path;
}

struct Row {
    std::string name;
    int x = 0, y = 0;
};

class WineWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(TETHRAKIT_EXE) || !fs::exists(WINDOW_PROBE_EXE))
            GTEST_FAIL() << "tethrakit.exe was not built: the mingw-w64 cross compiler "
                            "(g++-mingw-w64-x86-64-posix) was missing when this build was "
                            "configured; scripts/setup installs it";
        if (!getenv("DISPLAY")) GTEST_FAIL() << "no X server (tests/ui/run-under-xvfb gives one)";
        prefix_ = &SharedPrefix();
        folder_ = NewFolder("tethrakit-wine");
    }
    void TearDown() override {
        if (!folder_.empty()) fs::remove_all(folder_);
    }

    std::vector<Row> Rows() const {
        const RunResult r = RunProgram({kWine, WINDOW_PROBE_EXE, "list"}, folder_);
        std::vector<Row> rows;
        std::istringstream lines(Lines(r.out));
        for (std::string line; std::getline(lines, line);) {
            Row row;
            std::istringstream fields(line);
            std::getline(fields, row.name, '\t');
            fields >> row.x >> row.y;
            rows.push_back(row);
        }
        return rows;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Row& row : Rows()) names.push_back(row.name);
        return names;
    }
    std::string Status() const {
        return Lines(RunProgram({kWine, WINDOW_PROBE_EXE, "status"}, folder_).out);
    }
    void Pointer(const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {"/usr/bin/xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        RunProgram(argv, folder_);
    }
    void ClickRow(const std::string& name, int clicks = 1) const {
        for (const Row& row : Rows())
            if (row.name == name)
                Pointer({"mousemove", std::to_string(row.x), std::to_string(row.y), "click",
                         "--repeat", std::to_string(clicks), "--delay", "80", "1"});
    }
    bool ClickButton(const std::string& text, const std::string& how = "button",
                     int clicks = 1) const {
        const RunResult r = RunProgram({kWine, WINDOW_PROBE_EXE, how, text}, folder_);
        int x = 0, y = 0;
        if (r.status != 0 || !(std::istringstream(r.out) >> x >> y)) return false;
        Pointer({"mousemove", std::to_string(x), std::to_string(y), "click", "--repeat",
                 std::to_string(clicks), "--delay", "80", "1"});
        return true;
    }
    // The control TEXT in a shown window whose title begins with TITLE, of any program.
    bool ClickIn(const std::string& title, const std::string& text) const {
        const RunResult r = RunProgram({kWine, WINDOW_PROBE_EXE, "in", title, text}, folder_);
        int x = 0, y = 0;
        if (r.status != 0 || !(std::istringstream(r.out) >> x >> y)) return false;
        Pointer({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
        return true;
    }
    // The number of the control with the keyboard focus.
    int Focus() const {
        return std::atoi(RunProgram({kWine, WINDOW_PROBE_EXE, "focus"}, folder_).out.c_str());
    }
    // The window's rectangle, then each dialog's it has up: left, top, right, bottom.
    std::vector<std::array<int, 4>> Places() const {
        std::vector<std::array<int, 4>> places;
        std::istringstream lines(
            Lines(RunProgram({kWine, WINDOW_PROBE_EXE, "places"}, folder_).out));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string what;
            std::array<int, 4> r{};
            fields >> what >> r[0] >> r[1] >> r[2] >> r[3];
            places.push_back(r);
        }
        return places;
    }
    // The keyboard's focus given to the window as a window manager gives it (there is none).
    void FocusWindow() const {
        RunProgram({"/usr/bin/xdotool", "search", "--onlyvisible", "--name",
                    "^Corvane Kalix Tethra Kit", "windowfocus", "--sync"},
                   folder_);
    }
    std::string Viewer() const {
        return Lines(RunProgram({kWine, WINDOW_PROBE_EXE, "viewer"}, folder_).out);
    }
    void Screenshot(const std::string& name) const {
        RunProgram({"/usr/bin/import", "-window", "root", (fs::current_path() / name).string()},
                   folder_);
    }
    static std::vector<std::string> CalculatorNames(const sim::VirtualCalculator& calc,
                                                    const std::string& dir) {
        std::vector<std::string> names;
        for (const sim::Entry& e : calc.List(dir)) names.push_back(e.name);
        return names;
    }

    // Whether a window of that title is up.
    bool WindowUp(const std::string& title) const {
        return RunProgram({"/usr/bin/xdotool", "search", "--name", title}, folder_).status == 0;
    }
    // Picks a PC folder in the folder dialog of that title: its path typed, then Enter until the
    // dialog has taken it (Wine's goes into a folder typed, then picks the folder it is in).
    bool PickFolder(const std::string& title, const fs::path& folder) const {
        if (!Eventually([&] { return WindowUp(title); }, 30s)) return false;
        std::string typed = "Z:" + folder.string();
        std::replace(typed.begin(), typed.end(), '/', '\\');
        Pointer({"type", "--delay", "20", typed});
        return Eventually(
            [&] {
                if (!WindowUp(title)) return true;
                Pointer({"key", "Return"});
                return false;
            },
            30s);
    }

    WinePrefix* prefix_ = nullptr;
    fs::path folder_;
};

// One run of the window: it connects through COM9 and lists the top folder, opens the hidden
// viewer both ways, opens a subfolder with a double click, takes a file pasted from the
// clipboard into it, deletes it after the question, sends a file to all calculators through
// the port chooser and the class set's window, and stores its placement when Ctrl+Q closes it.
TEST_F(WineWindow, ConnectsListsSendsAndDeletes) {
    sim::VirtualCalculator calc;
    prefix_->LinkPort(calc.TerminalPath());
    Background window({kWine, TETHRAKIT_EXE, "--port", kPort});

    const std::vector<std::string> top = CalculatorNames(calc, "");
    ASSERT_FALSE(top.empty());
    EXPECT_TRUE(Eventually([&] { return Names() == top; })) << Status();
    // The free memory is read after the listing.
    EXPECT_TRUE(Eventually([&] { return Status().find("Free mem: ") != std::string::npos; }))
        << Status();
    Screenshot("winui-1-top.png");

    // The hidden viewer's two ways in: Ctrl+M in the list, and H then a double click on the
    // About box's picture (Escape closes each).
    ClickRow(top.front());
    Pointer({"key", "ctrl+m"});
    EXPECT_TRUE(Eventually([&] { return Viewer() == "shown\n"; }, 20s)) << Viewer();
    Screenshot("winui-viewer.png");
    Pointer({"key", "Escape"});
    EXPECT_TRUE(Eventually([&] { return Viewer() == "hidden\n"; }, 20s));
    Pointer({"key", "alt+h", "a"});
    EXPECT_TRUE(Eventually([&] { return ClickButton("3005", "control", 2); }, 20s));
    EXPECT_EQ(Viewer(), "hidden\n");  // not armed by H yet
    Pointer({"key", "h"});
    ClickButton("3005", "control", 2);
    EXPECT_TRUE(Eventually([&] { return Viewer() == "shown\n"; }, 20s)) << Viewer();
    Pointer({"key", "Escape"});
    EXPECT_TRUE(Eventually([&] { return Viewer() == "hidden\n"; }, 20s));
    EXPECT_TRUE(Eventually([&] { return ClickButton("Close"); }, 20s));

    // A folder copied goes whole, as a job with its own window, and then on the clipboard as
    // a file list naming the fetched folder, which holds the calculator's objects.
    ClickRow("GAMES");
    Pointer({"key", "ctrl+c"});
    fs::path copied;
    EXPECT_TRUE(Eventually([&] {
        const RunResult list =
            RunProgram({"/usr/bin/xclip", "-selection", "clipboard", "-t", "text/uri-list", "-o"},
                       folder_, 5s);
        copied = LocalPathOf(list.out);
        return copied.filename() == "GAMES";
    })) << copied;
    for (const std::string& name : CalculatorNames(calc, "GAMES"))
        EXPECT_TRUE(fs::exists(copied / name)) << name;

    ClickRow("GAMES", 2);
    const std::vector<std::string> games = CalculatorNames(calc, "GAMES");
    EXPECT_TRUE(Eventually([&] { return Names() == games; }));
    Screenshot("winui-2-games.png");

    const std::string content = "A memo sent from the clipboard, 0123456789";
    std::ofstream(folder_ / "Memo", std::ios::binary) << content;
    const std::string uri = "file://" + (folder_ / "Memo").string() + "\r\n";
    const fs::path uriFile = folder_ / "uri-list";
    std::ofstream(uriFile, std::ios::binary) << uri;
    // xclip serves the selection from a process of its own until another owner takes it.
    RunProgram({"/usr/bin/xclip", "-selection", "clipboard", "-t", "text/uri-list", "-i",
                uriFile.string()},
               folder_);
    ClickRow(games.front());
    Pointer({"key", "ctrl+v"});
    EXPECT_TRUE(Eventually([&] { return calc.Content("GAMES", "Memo") == content; }));
    EXPECT_TRUE(Eventually([&] {
        const std::vector<std::string> names = Names();
        return std::find(names.begin(), names.end(), "Memo") != names.end();
    }));
    Screenshot("winui-3-pasted.png");

    ClickRow("Memo");
    Pointer({"key", "Delete"});
    EXPECT_TRUE(Eventually([&] { return ClickButton("&Delete"); }, 20s));
    EXPECT_TRUE(Eventually([&] { return Names() == games; }));
    EXPECT_EQ(CalculatorNames(calc, "GAMES"), games);
    Screenshot("winui-4-deleted.png");

    // Send Files to All: the file from the file dialog, the window's own port as the port
    // chooser offers it ticked; the window lets its line go for the class set's window and
    // takes it again when that closes.
    std::ofstream(folder_ / "Handout", std::ios::binary) << content;
    ClickRow(games.front());
    Pointer({"key", "alt+f", "a"});
    // The file dialog takes its keys once it is up: its Open button (IDOK) shows it is.
    EXPECT_TRUE(Eventually(
        [&] {
            return RunProgram({kWine, WINDOW_PROBE_EXE, "control", "1"}, folder_).status == 0;
        },
        30s));
    std::string typed = "Z:" + (folder_ / "Handout").string();
    std::replace(typed.begin(), typed.end(), '/', '\\');
    Pointer({"type", "--delay", "20", typed});
    Pointer({"key", "Return"});
    EXPECT_TRUE(Eventually([&] { return ClickButton("OK"); }, 30s));
    EXPECT_TRUE(Eventually([&] { return calc.Content("", "Handout") == content; }));
    Screenshot("winui-5-class-set.png");
    EXPECT_TRUE(Eventually([&] { return ClickButton("Close"); }, 30s));
    EXPECT_TRUE(Eventually([&] { return Status().find("Free mem: ") != std::string::npos; }))
        << Status();
    // Connected again, it shows the top folder.
    EXPECT_TRUE(Eventually([&] { return Names() == CalculatorNames(calc, ""); }));
    const RunResult chosen =
        RunProgram({kWine, "reg", "query", "HKCU\\Software\\Corvane\\Ferrow Tethra kit\\ClassSet",
                    "/v", "Ports"},
                   folder_);
    EXPECT_NE(chosen.out.find(kPort), std::string::npos) << chosen.out << chosen.err;

    // The keys go where the pointer is: to the list, not where the last window was.
    ClickRow(top.front());
    Pointer({"key", "ctrl+q"});
    // With the free memory still being read, the window asks before it cancels that.
    if (!window.Ended(5s)) ClickButton("&Yes");
    EXPECT_TRUE(window.Ended(30s));
    const RunResult placement = RunProgram(
        {kWine, "reg", "query", "HKCU\\Software\\Corvane\\Ferrow Tethra kit\\Form1", "/v", "Width"},
        folder_);
    EXPECT_NE(placement.out.find("REG_SZ"), std::string::npos) << placement.out << placement.err;
}

// File > Back Up… takes the whole calculator into a PC folder; File > Restore… brings it back
// over objects changed since, after the question about them: every object as it was. Help >
// Check Connection… then finds the calculator on the window's port.
TEST_F(WineWindow, BacksUpAndRestoresFromTheFileMenu) {
    sim::VirtualCalculator calc;
    prefix_->LinkPort(calc.TerminalPath());
    Background window({kWine, TETHRAKIT_EXE, "--port", kPort});
    const std::vector<std::string> top = CalculatorNames(calc, "");
    ASSERT_TRUE(Eventually([&] { return Names() == top; })) << Status();
    const std::vector<sim::Entry> before = calc.List("");
    const std::vector<sim::Entry> gamesBefore = calc.List("GAMES");

    const fs::path backup = folder_ / "backup";
    fs::create_directories(backup);
    ClickRow(top.front());
    Pointer({"key", "alt+f", "b"});
    ASSERT_TRUE(PickFolder("Back Up the Calculator into a Folder", backup));
    EXPECT_TRUE(Eventually([&] { return Status().find("Backed up ") != std::string::npos; }))
        << Status();
    EXPECT_TRUE(fs::exists(backup / "manifest.json"));
    Screenshot("winui-backed-up.png");

    // Changed on the calculator meanwhile: each object is stored over with the backup's.
    for (const auto& [dir, entries] :
         {std::pair{std::string(), before}, std::pair{std::string("GAMES"), gamesBefore}})
        for (const sim::Entry& e : entries)
            if (!e.isDirectory) calc.Put(dir, sim::Entry{e.name, false, e.typeCode, "changed", {}});
    ClickRow(top.front());
    Pointer({"key", "alt+f", "s"});
    ASSERT_TRUE(PickFolder("Restore the Calculator from a Backup Folder", backup));
    EXPECT_TRUE(Eventually([&] { return ClickButton("&Replace"); }, 60s));
    EXPECT_TRUE(Eventually([&] { return Status().find("Restored ") != std::string::npos; }))
        << Status();
    Screenshot("winui-restored.png");

    // Help > Check Connection… lets the line go, finds the calculator on the window's port and
    // hands the line back when it closes.
    ClickRow(top.front());
    Pointer({"key", "alt+h", "c"});
    std::string report;
    EXPECT_TRUE(Eventually([&] {
        report = Lines(RunProgram({kWine, WINDOW_PROBE_EXE, "text", "3021"}, folder_).out);
        return report.find("A calculator answered on " + kPort) != std::string::npos;
    })) << report;
    Screenshot("winui-check.png");
    EXPECT_NE(Status().find("Not connected"), std::string::npos) << Status();
    EXPECT_TRUE(Eventually([&] { return ClickButton("Close"); }, 30s));
    EXPECT_TRUE(Eventually([&] { return Status().find("Free mem: ") != std::string::npos; }))
        << Status();
    for (const auto& [dir, entries] :
         {std::pair{std::string(), before}, std::pair{std::string("GAMES"), gamesBefore}})
        for (const sim::Entry& e : entries) {
            if (e.isDirectory) continue;
            EXPECT_EQ(calc.Content(dir, e.name), e.content) << e.name;
            const std::vector<sim::Entry> now = calc.List(dir);
            const auto same = std::find_if(now.begin(), now.end(),
                                           [&](const sim::Entry& n) { return n.name == e.name; });
            ASSERT_NE(same, now.end()) << e.name;
            EXPECT_EQ(same->typeCode, e.typeCode) << e.name;
        }

    ClickRow(top.front());
    Pointer({"key", "ctrl+q"});
    if (!window.Ended(5s)) ClickButton("&Yes");
    EXPECT_TRUE(window.Ended(30s));
}

// tethrakit.exe --help answers with its options in a box and ends well; Help, where no browser
// is set for .html files (none is in a test prefix), says so, names the file beside the program
// and offers its folder.
TEST_F(WineWindow, HelpWithoutABrowserAndTheOptionsSpeakOfComPorts) {
    const auto texts = [this] {
        return Lines(
            RunProgram({kWine, WINDOW_PROBE_EXE, "texts", "Corvane Kalix Tethra Kit"}, folder_)
                .out);
    };
    Background usage({kWine, TETHRAKIT_EXE, "--help"});
    EXPECT_TRUE(Eventually([&] { return texts().find("--port PORT") != std::string::npos; }))
        << texts();
    EXPECT_NE(texts().find("Device Manager lists the COM ports"), std::string::npos) << texts();
    EXPECT_EQ(texts().find("Unknown option"), std::string::npos) << texts();
    EXPECT_TRUE(ClickIn("Corvane Kalix Tethra Kit", "OK"));
    EXPECT_TRUE(usage.Ended(30s));

    const fs::path kit = folder_ / "kit";
    fs::create_directory(kit);
    fs::copy_file(TETHRAKIT_EXE, kit / "tethrakit.exe");
    std::ofstream(kit / "Corvane Kalix Tethra Kit Help.html") << "<p>Help</p>";
    Background window({kWine, (kit / "tethrakit.exe").string(), "--port", "COM7"});
    EXPECT_TRUE(Eventually([&] { return Status().find("Not connected") != std::string::npos; }))
        << Status();
    // The keys go to the window once it is the active one.
    EXPECT_TRUE(ClickIn("Corvane Kalix Tethra Kit", "Speed"));
    Pointer({"key", "F1"});
    EXPECT_TRUE(Eventually([&] { return texts().find("No web browser") != std::string::npos; }))
        << texts();
    EXPECT_NE(texts().find("kit\\Corvane Kalix Tethra Kit Help.html"), std::string::npos)
        << texts();
    EXPECT_TRUE(ClickButton("&No"));
    Pointer({"key", "ctrl+q"});
    EXPECT_TRUE(window.Ended(30s));
}

// The window by keys alone: the focus goes round the port list, Reconnect, the speed list, the
// tree and the list (the panes only while connected) with Tab, Shift+Tab and F6; a port typed
// into the port list connects, the tree and the list browse, Ctrl+C copies a folder, Alt+Enter
// shows Properties over the window.
TEST_F(WineWindow, KeyboardAloneConnectsBrowsesCopiesAndShowsProperties) {
    constexpr int kToolBar = 2001, kPorts = 2002, kSpeeds = 2003, kTree = 2004, kList = 2005;
    sim::VirtualCalculator calc;
    prefix_->LinkPort(calc.TerminalPath());
    Background window({kWine, TETHRAKIT_EXE, "--port", "COM8"});
    EXPECT_TRUE(Eventually([&] { return Status().find("Not connected") != std::string::npos; }))
        << Status();
    FocusWindow();
    EXPECT_TRUE(Eventually([&] { return Focus() == kPorts; }, 20s)) << Focus();
    const auto press = [&](const std::string& key) {
        Pointer({"key", key});
        // The probe answers once the window has handled the key (its thread runs both).
        return Focus();
    };
    // Not connected: the panes are left out.
    EXPECT_EQ(press("Tab"), kToolBar);
    EXPECT_EQ(press("Tab"), kSpeeds);
    EXPECT_EQ(press("Tab"), kPorts);
    EXPECT_EQ(press("shift+Tab"), kSpeeds);
    EXPECT_EQ(press("shift+F6"), kToolBar);
    EXPECT_EQ(press("shift+Tab"), kPorts);

    Pointer({"type", "--delay", "20", "COM9"});
    Pointer({"key", "Return"});
    const std::vector<std::string> top = CalculatorNames(calc, "");
    EXPECT_TRUE(Eventually([&] { return Names() == top; })) << Status();
    EXPECT_TRUE(Eventually([&] { return Status().find("Free mem: ") != std::string::npos; }));
    EXPECT_EQ(press("F6"), kToolBar);
    EXPECT_EQ(press("F6"), kSpeeds);
    EXPECT_EQ(press("Tab"), kTree);
    EXPECT_EQ(press("Tab"), kList);
    EXPECT_EQ(press("Tab"), kPorts);
    EXPECT_EQ(press("shift+Tab"), kList);

    // The tree's first folder, by the arrow key; back to the top with Backspace in the list.
    std::string firstFolder;
    for (const sim::Entry& e : calc.List(""))
        if (e.isDirectory && firstFolder.empty()) firstFolder = e.name;
    ASSERT_FALSE(firstFolder.empty());
    EXPECT_EQ(press("shift+Tab"), kTree);
    Pointer({"key", "Down"});
    EXPECT_TRUE(Eventually([&] { return Names() == CalculatorNames(calc, firstFolder); }));
    EXPECT_EQ(press("Tab"), kList);
    Pointer({"key", "BackSpace"});
    EXPECT_TRUE(Eventually([&] { return Names() == top; }));

    // Typed in small letters: with Shift held, a list's type-ahead extends the selection.
    const auto typeAhead = [&](std::string name) {
        std::ranges::transform(name, name.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        Pointer({"type", "--delay", "20", name});
    };
    // A folder copied: the list's type-ahead selects it.
    typeAhead("GAMES");
    Pointer({"key", "ctrl+c"});
    fs::path copied;
    EXPECT_TRUE(Eventually([&] {
        const RunResult list =
            RunProgram({"/usr/bin/xclip", "-selection", "clipboard", "-t", "text/uri-list", "-o"},
                       folder_, 5s);
        copied = LocalPathOf(list.out);
        return copied.filename() == "GAMES";
    })) << copied;

    std::optional<sim::Entry> object;
    for (const sim::Entry& e : calc.List(""))
        if (!e.isDirectory && !object) object = e;
    ASSERT_TRUE(object);

    // Properties of one object, over the middle of the window.
    typeAhead(object->name);
    Pointer({"key", "alt+Return"});
    const auto properties = [&] {
        return Lines(RunProgram({kWine, WINDOW_PROBE_EXE, "texts", "Properties"}, folder_).out);
    };
    // Its figures (worked out by the window core, tested there): a size in bytes and a time.
    EXPECT_TRUE(Eventually([&] {
        return std::regex_search(properties(), std::regex("\\n[0-9]+B\\n"));
    })) << properties();
    const std::vector<std::array<int, 4>> places = Places();
    ASSERT_EQ(places.size(), 2u);
    const auto middle = [](const std::array<int, 4>& r, int i) { return (r[i] + r[i + 2]) / 2; };
    EXPECT_NEAR(middle(places[1], 0), middle(places[0], 0), 2);
    EXPECT_NEAR(middle(places[1], 1), middle(places[0], 1), 2);
    Pointer({"key", "Escape"});
    EXPECT_TRUE(Eventually([&] { return Places().size() == 1; }, 20s));
    Pointer({"key", "ctrl+q"});
    if (!window.Ended(5s)) ClickButton("&Yes");
    EXPECT_TRUE(window.Ended(30s));
}

// Paste is offered after Copy of calculator objects, and sends the window's own copy: the
// objects are read as Explorer reads them and stored in the folder shown.
TEST_F(WineWindow, PasteTakesTheWindowsOwnCopy) {
    sim::VirtualCalculator calc;
    prefix_->LinkPort(calc.TerminalPath());
    Background window({kWine, TETHRAKIT_EXE, "--port", kPort});
    const std::vector<std::string> top = CalculatorNames(calc, "");
    EXPECT_TRUE(Eventually([&] { return Names() == top; })) << Status();
    std::optional<sim::Entry> object;
    for (const sim::Entry& e : calc.List(""))
        if (!e.isDirectory && !object) object = e;
    ASSERT_TRUE(object);
    ClickRow(object->name);
    Pointer({"key", "ctrl+c"});
    ClickRow("GAMES", 2);
    EXPECT_TRUE(Eventually([&] { return Names() == CalculatorNames(calc, "GAMES"); }));
    ClickRow(CalculatorNames(calc, "GAMES").front());
    Pointer({"key", "ctrl+v"});
    EXPECT_TRUE(Eventually([&] { return calc.Content("GAMES", object->name).has_value(); }));
    EXPECT_EQ(calc.Content("GAMES", object->name), calc.Content("", object->name));
}

// High DPI: the first size scaled by the DPI the window starts at, then a change of DPI (as a
// move to another monitor tells it) lays everything out again. At 144, 192 and 96 DPI every
// control lies inside the window and beside, not over, its neighbours in the tool bar; each
// label, button, list and status pane is as wide as its text (measured by the probe in the
// window's font at that DPI); the list's columns fit without a sideways scroll. Screenshots:
// winui-dpi-*.png.
TEST_F(WineWindow, EveryControlWholeAt96144And192Dpi) {
    sim::VirtualCalculator calc;
    prefix_->LinkPort(calc.TerminalPath());
    const auto setDpi = [&](int dpi) {
        RunProgram({kWine, "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
                    "REG_DWORD", "/d", std::to_string(dpi), "/f"},
                   folder_);
    };
    struct Restore {
        std::function<void()> undo;
        ~Restore() { undo(); }
    } restore{[&] { setDpi(96); }};
    // No stored place or font: the first size and the system's font.
    RunProgram({kWine, "reg", "delete", "HKCU\\Software\\Corvane\\Ferrow Tethra kit\\Form1", "/f"},
               folder_);
    setDpi(144);
    Background window({kWine, TETHRAKIT_EXE, "--port", kPort});
    EXPECT_TRUE(Eventually([&] { return Status().find("Free mem: ") != std::string::npos; }))
        << Status();

    struct Box {
        std::string what;
        int left = 0, top = 0, right = 0, bottom = 0, needed = 0;
    };
    const auto layout = [&](int dpi) {
        std::vector<Box> boxes;
        std::istringstream lines(Lines(
            RunProgram({kWine, WINDOW_PROBE_EXE, "layout", std::to_string(dpi)}, folder_).out));
        for (std::string line; std::getline(lines, line);) {
            Box box;
            std::istringstream fields(line);
            std::string kind, name;
            fields >> kind >> name >> box.left >> box.top >> box.right >> box.bottom >> box.needed;
            box.what = kind + " " + name;
            if (kind == "client" || kind == "columns") {
                // These have no name: the fields moved up by one.
                std::istringstream again(line);
                again >> kind >> box.left >> box.top >> box.right >> box.bottom >> box.needed;
                box.what = kind;
            }
            boxes.push_back(box);
        }
        return boxes;
    };
    const auto expectWhole = [&](int dpi) {
        const std::vector<Box> boxes = layout(dpi);
        ASSERT_GT(boxes.size(), 10u) << dpi;
        const Box client = boxes.front();
        std::vector<Box> toolBar;
        for (const Box& b : boxes) {
            const std::string at = b.what + " at " + std::to_string(dpi) + " DPI";
            EXPECT_GE(b.left, 0) << at;
            EXPECT_GE(b.top, 0) << at;
            EXPECT_LE(b.right, client.right) << at;
            EXPECT_LE(b.bottom, client.bottom) << at;
            if (b.what == "columns")
                EXPECT_LE(b.needed, b.right - b.left) << at;
            else
                EXPECT_GE(b.right - b.left, b.needed) << at;
            if (b.what.starts_with("label") || b.what.starts_with("combo") ||
                b.what.starts_with("button"))
                toolBar.push_back(b);
        }
        std::ranges::sort(toolBar, {}, &Box::left);
        for (std::size_t i = 1; i < toolBar.size(); ++i)
            EXPECT_LE(toolBar[i - 1].right, toolBar[i].left)
                << toolBar[i - 1].what << " overlaps " << toolBar[i].what << " at " << dpi;
        Screenshot("winui-dpi-" + std::to_string(dpi) + ".png");
    };
    // 628 x 452 at 96 DPI.
    const std::vector<Box> first = layout(144);
    ASSERT_FALSE(first.empty());
    EXPECT_NEAR(first.front().right, 942, 2);
    EXPECT_NEAR(first.front().bottom, 678, 2);
    expectWhole(144);
    for (const int dpi : {192, 96}) {
        RunProgram({kWine, WINDOW_PROBE_EXE, "dpi", std::to_string(dpi)}, folder_);
        expectWhole(dpi);
    }
    FocusWindow();
    Pointer({"key", "ctrl+q"});
    if (!window.Ended(5s)) ClickButton("&Yes");
    EXPECT_TRUE(window.Ended(30s));
}

}  // namespace
