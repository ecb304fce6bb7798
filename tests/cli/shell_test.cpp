// tethra shell as a person at a terminal meets it: a real pseudo-terminal, keys typed into it,
// the virtual calculator at the other end.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "sim/VirtualCalculator.h"
#include "tests/common/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// tethra shell on a terminal of its own; what it shows is read as it comes.
class ShellUser {
  public:
    ShellUser(const std::string& port, const fs::path& pcFolder, const fs::path& stateFolder) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 100;
        pid_ = ::forkpty(&terminal_, nullptr, nullptr, &size);
        if (pid_ < 0) throw std::runtime_error("forkpty");
        if (pid_ == 0) {
            ::setenv("XDG_STATE_HOME", stateFolder.c_str(), 1);
            ::setenv("TERM", "xterm", 1);
            ::setenv("LC_ALL", "C.UTF-8", 1);
            if (::chdir(pcFolder.c_str()) != 0) ::_exit(126);
            ::execl(TETHRA_BINARY, "tethra", "-p", port.c_str(), "shell", nullptr);
            ::_exit(127);
        }
        reader_ = std::thread([this] {
            char buffer[512];
            for (ssize_t n; (n = ::read(terminal_, buffer, sizeof buffer)) > 0;) {
                std::lock_guard lock(mutex_);
                shown_.append(buffer, static_cast<std::size_t>(n));
            }
        });
    }
    ~ShellUser() {
        if (!ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(terminal_);
        reader_.join();
    }

    void Type(const std::string& keys) {
        ASSERT_EQ(::write(terminal_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    // Waits until the terminal shows `text` after what earlier waits found; true when it did.
    bool WaitFor(const std::string& text, std::chrono::seconds timeout = 30s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            {
                std::lock_guard lock(mutex_);
                const std::size_t at = shown_.find(text, seen_);
                if (at != std::string::npos) {
                    seen_ = at + text.size();
                    return true;
                }
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // What the terminal showed after the last text found.
    std::string Since() {
        std::lock_guard lock(mutex_);
        return shown_.substr(seen_);
    }
    std::string Shown() {
        std::lock_guard lock(mutex_);
        return shown_;
    }
    // The exit status once the shell has ended; -1 when it does not end in time.
    int Ended(std::chrono::seconds timeout = 20s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

  private:
    pid_t pid_ = -1;
    int terminal_ = -1;
    bool ended_ = false;
    std::thread reader_;
    std::mutex mutex_;
    std::string shown_;
    std::size_t seen_ = 0;
};

std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 29 + 3) % 253 + 1);
    return s;
}

class Shell : public ::testing::Test {
  protected:
    Shell() {
        char name[] = "/tmp/tethra-shell-XXXXXX";
        if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
        dir_ = name;
        fs::create_directories(dir_ / "pc");
        calc_.Put("", {"GAMES", true, sim::kDirectoryType, {}, {}});
        calc_.Put("", {"Notes", false, sim::kStringType, std::string(30, 'n'), {}});
        calc_.Put("GAMES", {"Tetris", false, sim::kStringType, Pattern(300), {}});
        calc_.Put("GAMES", {"Big", false, sim::kStringType, Pattern(20000), {}});
    }
    ~Shell() override { fs::remove_all(dir_); }
    std::vector<std::string> PcNames() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_ / "pc"))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    sim::VirtualCalculator calc_{sim::Options{.seed = false}};
    fs::path dir_;
};

}  // namespace

// Tab completes a calculator name from a listing the session keeps, cd moves the prompt, ls
// lists there, Ctrl+C cancels a get (no partial file) and the prompt comes back on the same
// connection; Ctrl+D ends the shell, and what was typed is in the history.
TEST_F(Shell, CompletesCdLsAndCtrlCCancelsAGet) {
    ShellUser shell(calc_.TerminalPath(), dir_ / "pc", dir_ / "state");
    ASSERT_TRUE(shell.WaitFor("kalix:/> ")) << shell.Shown();
    shell.Type("ls\r");
    ASSERT_TRUE(shell.WaitFor("Notes\t21\tobj")) << shell.Shown();
    ASSERT_TRUE(shell.WaitFor("kalix:/> ")) << shell.Shown();

    shell.Type("cd GA\t");
    ASSERT_TRUE(shell.WaitFor("MES/")) << shell.Shown();
    shell.Type("\r");
    ASSERT_TRUE(shell.WaitFor("kalix:/GAMES> ")) << shell.Shown();
    shell.Type("ls\r");
    ASSERT_TRUE(shell.WaitFor("Tetris\t291\tobj")) << shell.Shown();
    ASSERT_TRUE(shell.WaitFor("kalix:/GAMES> ")) << shell.Shown();

    shell.Type("get Big\r");
    // Once the partial file exists the transfer is under way.
    bool started = false;
    for (int i = 0; i < 1500 && !started; ++i) {
        for (const std::string& name : PcNames())
            started = started || name.starts_with(platform::ReplacementFile::kPartPrefix);
        if (!started) std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(started) << shell.Shown();
    platform::Clock::SleepFor(300ms);
    shell.Type("\x03");
    ASSERT_TRUE(shell.WaitFor("tethra: Copying Big from the calculator was cancelled"))
        << shell.Shown();
    ASSERT_TRUE(shell.WaitFor("kalix:/GAMES> ")) << shell.Shown();
    EXPECT_TRUE(PcNames().empty()) << testing::PrintToString(PcNames());

    // The same session goes on: Tab on a name, the fetch, on the line opened at the start.
    shell.Type("get Te\t");
    ASSERT_TRUE(shell.WaitFor("tris ")) << shell.Shown();
    shell.Type("\r");
    ASSERT_TRUE(shell.WaitFor("kalix:/GAMES> ")) << shell.Shown();
    EXPECT_EQ(ReadFile(dir_ / "pc" / "Tetris"), Pattern(300));
    EXPECT_EQ(std::ranges::count(calc_.CommandLettersReceived(), 'V'), 1)
        << calc_.CommandLettersReceived();

    if (std::getenv("SHOW")) std::fprintf(stderr, "%s", shell.Shown().c_str());
    shell.Type("\x04");
    EXPECT_EQ(shell.Ended(), 0) << shell.Shown();
    const std::string history = ReadFile(dir_ / "state" / "tethra" / "history");
    EXPECT_NE(history.find("cd"), std::string::npos) << history;
    EXPECT_NE(history.find("Big"), std::string::npos) << history;
}

// Ctrl+C at the prompt drops what was typed and keeps the shell; quit ends it. Tab offers a
// command's options and, where a command takes a PC path, the PC's names; calculator names
// it offers are escaped.
TEST_F(Shell, CtrlCAtThePromptAndCompletionOfOptionsAndPcPaths) {
    fs::create_directories(dir_ / "pc" / "backups");
    ShellUser shell(calc_.TerminalPath(), dir_ / "pc", dir_ / "state");
    ASSERT_TRUE(shell.WaitFor("kalix:/> ")) << shell.Shown();
    shell.Type("mkdir HALF");
    shell.Type("\x03");
    ASSERT_TRUE(shell.WaitFor("kalix:/> ")) << shell.Shown();
    shell.Type("lls ba\t");
    ASSERT_TRUE(shell.WaitFor("ckups/")) << shell.Shown();
    shell.Type("\r");
    ASSERT_TRUE(shell.WaitFor("kalix:/> ")) << shell.Shown();
    shell.Type("get --no-c\t");
    ASSERT_TRUE(shell.WaitFor("lobber ")) << shell.Shown();
    shell.Type("\x03");
    ASSERT_TRUE(shell.WaitFor("kalix:/> ")) << shell.Shown();
    shell.Type("lss\r");
    ASSERT_TRUE(shell.WaitFor("tethra: Unknown command lss; did you mean ls?")) << shell.Shown();
    // The names Tab offers to choose from reach the terminal as a listing does, escaped.
    calc_.Put("", {"Zed", false, sim::kStringType, std::string(30, 'z'), {}});
    calc_.Put("", {"Z\x1b]0;owned\x07", false, sim::kStringType, std::string(30, 'z'), {}});
    shell.Type("ls\r");
    ASSERT_TRUE(shell.WaitFor("Zed\t21\tobj")) << shell.Shown();
    ASSERT_TRUE(shell.WaitFor("kalix:/> ")) << shell.Shown();
    shell.Type("get Z\t");
    ASSERT_TRUE(shell.WaitFor("Z\\x1b]0;owned\\x07  ")) << shell.Shown();
    EXPECT_EQ(shell.Shown().find("\x1b]0;owned"), std::string::npos) << shell.Shown();
    ASSERT_TRUE(shell.WaitFor("kalix:/> get Z")) << shell.Shown();
    shell.Type("\x03");
    ASSERT_TRUE(shell.WaitFor("kalix:/> ")) << shell.Shown();
    shell.Type("quit\r");
    EXPECT_EQ(shell.Ended(), 0) << shell.Shown();
    EXPECT_EQ(calc_.List("HALF").size(), 0u);
    for (const sim::Entry& e : calc_.List("")) EXPECT_NE(e.name, "HALF");
}
