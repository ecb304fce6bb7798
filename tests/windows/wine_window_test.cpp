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
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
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

// A program left running while the test drives it; killed when the test ends without closing it.
class Background {
  public:
    explicit Background(const std::vector<std::string>& argv) {
        pid_ = fork();
        if (pid_ == 0) {
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~Background() {
        if (pid_ > 0 && !Ended(0s)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // Whether it exited within the time given.
    bool Ended(std::chrono::seconds within) {
        const auto until = std::chrono::steady_clock::now() + within;
        do {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < until);
        return false;
    }

  private:
    pid_t pid_ = -1;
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
    // Waits until `done` holds; false after the time-out.
    static bool Eventually(const std::function<bool()>& done, std::chrono::seconds within = 60s) {
        const auto until = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < until) {
            if (done()) return true;
            std::this_thread::sleep_for(300ms);
        }
        return done();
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

}  // namespace
