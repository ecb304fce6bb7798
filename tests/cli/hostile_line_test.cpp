// The tethra program against the tethra-sim program on a hostile line: whatever goes wrong,
// the user gets a clear error on standard error and a non-zero exit, never exit 0 on a
// failure, and no half-written file. The bound is this test's time-out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/Files.h"
#include "tests/common/TestFiles.h"

namespace {

namespace fs = std::filesystem;

// tethra-sim with some options, serving until the test ends.
class SimProgram {
  public:
    explicit SimProgram(std::vector<std::string> args) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
        args.insert(args.begin(), "tethra-sim");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
            ::close(pipeFds[0]);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(TETHRA_SIM_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        out_ = ::fdopen(pipeFds[0], "r");
        char line[256] = {};
        if (!std::fgets(line, sizeof line, out_)) throw std::runtime_error("no terminal path");
        path_ = line;
        path_.erase(path_.find_last_not_of("\r\n") + 1);
    }
    ~SimProgram() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        std::fclose(out_);
    }
    const std::string& Path() const { return path_; }

  private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
    std::string path_;
};

struct Outcome {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out, err;
};

class TethraOnAHostileLine : public ::testing::Test {
  protected:
    TethraOnAHostileLine() {
        char name[] = "/tmp/tethra-hostile-XXXXXX";
        if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
        dir_ = name;
    }
    ~TethraOnAHostileLine() override { fs::remove_all(dir_); }

    // tethra -p PORT ARGS..., with its standard output and error kept apart; `inChild` runs in
    // its process before it starts, `meanwhile` in this one while it runs.
    Outcome Tethra(const std::string& port, std::vector<std::string> args,
                   const std::function<void()>& inChild = nullptr,
                   const std::function<void()>& meanwhile = nullptr) {
        args.insert(args.begin(), {"tethra", "-p", port});
        const fs::path out = dir_ / ".out", err = dir_ / ".err";
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
            ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
            if (inChild) inChild();
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(TETHRA_BINARY, argv.data());
            ::_exit(127);
        }
        if (meanwhile) meanwhile();
        int status = 0;
        ::waitpid(pid, &status, 0);
        Outcome o{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
        fs::remove(out);
        fs::remove(err);
        return o;
    }

    // What the user has in the folder, besides the tool's own output files.
    std::vector<std::string> LocalNames() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A fetch of FastLib (four blocks) into a folder that holds an earlier FastLib: it fails
    // with the text, keeps the earlier file and leaves nothing else.
    void FetchFails(const std::vector<std::string>& simArgs, const std::string& text,
                    const std::function<void()>& inChild = nullptr) {
        SimProgram sim(simArgs);
        std::ofstream(dir_ / "FastLib") << "earlier file";
        const Outcome o = Tethra(sim.Path(), {"get", "FastLib", dir_.string()}, inChild);
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_NE(o.err.find(text), std::string::npos) << o.err;
        EXPECT_EQ(ReadFile(dir_ / "FastLib"), "earlier file");
        EXPECT_EQ(LocalNames(), std::vector<std::string>{"FastLib"});
    }

    // The fault spares the version reply and ruins the reply to the command: a short text reply
    // and a listing, whose announcement may be as long as 65535 bytes.
    void ReplyEndsInAConnectionError(const std::string& fault) {
        for (const std::string command : {"mem", "ls"}) {
            SimProgram sim({"--empty", "--rate", "9600", "--fault", fault + "@2"});
            const Outcome o = Tethra(sim.Path(), {command});
            EXPECT_EQ(o.status, 1) << command;
            EXPECT_EQ(o.out, "") << command;
            EXPECT_NE(o.err.find("Connection error"), std::string::npos)
                << command << ": " << o.err;
        }
    }

    fs::path dir_;
};

const std::string kCopyFailed = "Copying FastLib from the calculator failed";

TEST_F(TethraOnAHostileLine, EndlessReplyEndsInAConnectionError) {
    ReplyEndsInAConnectionError("endless-reply");
}

TEST_F(TethraOnAHostileLine, BurstsOfFfEndInAConnectionError) {
    ReplyEndsInAConnectionError("ff-bursts");
}

// A stray byte before the version and before the listing costs a drain and a NAK each.
TEST_F(TethraOnAHostileLine, StrayByteBeforeAReplyStillLists) {
    SimProgram sim({"--rate", "9600", "--fault", "stray-byte:2"});
    const Outcome o = Tethra(sim.Path(), {"ls"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("GAMES\t0\tdir\n"), std::string::npos) << o.out;
}

TEST_F(TethraOnAHostileLine, LargeFolderListsWhole) {
    SimProgram sim({"--empty", "--rate", "9600", "--large-folder", "700"});
    const Outcome o = Tethra(sim.Path(), {"ls", "LARGE"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 700);
    EXPECT_EQ(o.out.substr(0, 15), "OBJ00001\t9\tobj\n");
    EXPECT_NE(o.out.find("\nOBJ00700\t9\tobj\n"), std::string::npos);
}

TEST_F(TethraOnAHostileLine, ChatteringDeviceIsNoCalculator) {
    SimProgram sim({"--chatter"});
    const Outcome o = Tethra(sim.Path(), {"version"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(o.err.empty());
}

TEST_F(TethraOnAHostileLine, LostAckDuringAFetchFails) {
    FetchFails({"--fault", "lose-pc-ack"}, kCopyFailed);
}

TEST_F(TethraOnAHostileLine, StrayCanBetweenBlocksFails) {
    FetchFails({"--fault", "stray-can"}, kCopyFailed);
}

// The EOT comes where the second block should start: 1024 of the announced bytes arrived.
TEST_F(TethraOnAHostileLine, StrayEotBetweenBlocksIsACutShortTransfer) {
    FetchFails({"--fault", "stray-eot"}, "cut short");
}

TEST_F(TethraOnAHostileLine, LineDropDuringAFetchFails) {
    FetchFails({"--fault", "line-drop"}, kCopyFailed);
}

TEST_F(TethraOnAHostileLine, LineDropDuringAPutFails) {
    SimProgram sim({"--empty", "--fault", "line-drop"});
    const fs::path file = dir_ / "Sent";
    std::ofstream(file) << std::string(3000, 's');
    const Outcome o = Tethra(sim.Path(), {"put", file.string()});
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_FALSE(o.err.empty());
}

// Failures on the PC's side of a fetch end in the system's words, with the earlier file intact
// and no partial file. Here the file cannot be written: tethra's file-size limit fails the
// write as a full disk does.
TEST_F(TethraOnAHostileLine, FetchThatCannotWriteItsFileSaysSo) {
    FetchFails({}, "File too large", [] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1500, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
}

// The received file cannot take its place: a folder took the name while the blocks came.
TEST_F(TethraOnAHostileLine, FetchThatCannotTakeItsPlaceSaysSo) {
    SimProgram sim({"--rate", "9600"});
    const fs::path target = dir_ / "FastLib";
    const auto partFileThere = [&] {
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().rfind(platform::ReplacementFile::kPartPrefix, 0) == 0)
                return true;
        return false;
    };
    const Outcome o = Tethra(sim.Path(), {"get", "FastLib", dir_.string()}, nullptr, [&] {
        for (int i = 0; i < 3000 && !partFileThere(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        fs::create_directory(target);
        std::ofstream(target / "inside") << "kept";
    });
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("Cannot put the received file in place of " + target.string()),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("Is a directory"), std::string::npos) << o.err;
    EXPECT_EQ(ReadFile(target / "inside"), "kept");
    EXPECT_EQ(LocalNames(), std::vector<std::string>{"FastLib"});
}

// The calculator takes a command text and does not carry it out (it shows an error on its own
// screen): rm, mv and mkdir find the effect missing in the next listing and fail, and nothing
// is changed. Once the fault is spent the same commands succeed.
// The calculator's texts carry terminal controls (a window title, a cleared screen, a C1
// control from its Latin-1): each reaches the terminal escaped, the text itself intact.
TEST_F(TethraOnAHostileLine, CalculatorTextsReachTheTerminalEscaped) {
    SimProgram sim({"--fault", "escape-texts:20"});
    const std::string before = "\\x1b]0;owned\\x07\\x1b[2J", after = "\\x9b31m\\x07";
    const struct {
        std::vector<std::string> args;
        std::string shown;
    } cases[] = {
        {{"version"}, before + "Kalix XModem server 2.1" + after + "\n"},
        {{"mem"}, before},
        {{"doctor"}, "at 9600 bit/s: " + before + "Kalix XModem server 2.1" + after + "\n"},
        {{"doctor", "--json"},
         "\\u001b]0;owned\\u0007\\u001b[2JKalix XModem server 2.1\\u009b31m\\u0007"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Outcome o = Tethra(sim.Path(), c.args);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.out.find(c.shown), std::string::npos) << o.out;
        for (const std::string raw : {"\x1b", "\x07", "\xC2\x9B"})
            EXPECT_EQ((o.out + o.err).find(raw), std::string::npos);
    }
}

TEST_F(TethraOnAHostileLine, IgnoredChangesAreFailures) {
    SimProgram sim({"--fault", "ignore-change:3"});
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"rm", "Notes"}, "tethra: The calculator did not delete Notes\n"},
        {{"mv", "GAMES/Tetris", "Blocks"},
         "tethra: The calculator did not rename GAMES/Tetris to Blocks\n"},
        {{"mkdir", "MATH/NEW"}, "tethra: The calculator did not make the folder MATH/NEW\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Outcome o = Tethra(sim.Path(), c.args);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(o.out, "");
    }
    // Each line of a listing starts after a line feed.
    const auto listing = [&](const std::string& dir) {
        return "\n" + Tethra(sim.Path(), {"ls", dir}).out;
    };
    EXPECT_NE(listing("").find("\nNotes\t"), std::string::npos);
    EXPECT_NE(listing("GAMES").find("\nTetris\t"), std::string::npos);
    EXPECT_EQ(listing("MATH").find("\nNEW\t"), std::string::npos);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Outcome o = Tethra(sim.Path(), c.args);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
    }
    EXPECT_EQ(listing("").find("\nNotes\t"), std::string::npos);
    EXPECT_NE(listing("GAMES").find("\nBlocks\t"), std::string::npos);
    EXPECT_NE(listing("MATH").find("\nNEW\t0\tdir\n"), std::string::npos);
}

}  // namespace
