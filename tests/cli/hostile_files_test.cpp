// The real tethra program against PC files that are not what they seem (links, FIFOs,
// devices, files that change), signals, a port that another tethra holds, and texts that
// carry names: nothing is replaced, nothing waits for ever, nothing is sent short.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "sim/VirtualCalculator.h"
#include "support/Latin1.h"
#include "tests/cli/ToolProcess.h"
#include "tests/common/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class HostileFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tethra-hostile-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::vector<std::string> Names(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Until `ready` holds, for at most a while of the tool's clock.
    static bool WaitFor(const std::function<bool()>& ready) {
        for (int i = 0; i < 3000; ++i) {
            if (ready()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    static bool HasPartFile(const fs::path& folder) {
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().starts_with(platform::ReplacementFile::kPartPrefix))
                return true;
        return false;
    }

    fs::path dir_;
};

std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7) % 26);
    return s;
}

// A FIFO's reader on a thread of its own; it lets go at the end even when no writer came.
class FifoReader {
  public:
    explicit FifoReader(fs::path fifo) : fifo_(std::move(fifo)) {
        thread_ = std::thread([this] { read_ = ReadFile(fifo_); });
    }
    std::string Finish() {
        // A reader still waiting in its open gets a writer that writes nothing.
        const int writer = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
        thread_.join();
        return read_;
    }

  private:
    fs::path fifo_;
    std::string read_;
    std::thread thread_;
};

}  // namespace

// get -o writes through a link to what it names and into a FIFO or a device as cp does; it
// never puts a regular file in their place, and refuses a link that leads nowhere.
TEST_F(HostileFiles, GetWritesThroughLinksAndIntoDevicesWithoutReplacingThem) {
    sim::VirtualCalculator calc;
    const std::string object = *calc.Content("", "Notes");
    const fs::path target = dir_ / "target";
    std::ofstream(target) << "older";
    fs::create_symlink(target, dir_ / "link");
    fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    ToolRun run = RunTethra({"-p", calc.TerminalPath(), "get", "Notes", "-o", (dir_ / "link")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
    EXPECT_EQ(ReadFile(target), object);

    FifoReader reader(fifo);
    run = RunTethra({"-p", calc.TerminalPath(), "get", "Notes", "-o", fifo});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(reader.Finish(), object);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));

    run = RunTethra({"-p", calc.TerminalPath(), "get", "Notes", "-o", "/dev/null"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/null")));

    run = RunTethra({"-p", calc.TerminalPath(), "get", "Notes", "-o", "/dev/stdout"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, object);

    const std::string letters = calc.CommandLettersReceived();
    run = RunTethra({"-p", calc.TerminalPath(), "get", "Notes", "-o", (dir_ / "dangling")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tethra: Cannot write to " + (dir_ / "dangling").string() +
                           ": it is a symbolic link that leads nowhere\n");
    EXPECT_EQ(calc.CommandLettersReceived(), letters);  // the line did not even open
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{"dangling", "fifo", "link", "target"}));
}

// What could keep a read waiting or going for ever (a FIFO nobody writes to, /dev/zero) is
// refused, or ended by Ctrl+C; it never hangs the tool, and nothing is sent.
TEST_F(HostileFiles, NoPcFileIsReadWithoutEnd) {
    sim::VirtualCalculator calc;
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo.string(), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        const ToolRun run = RunTethra({"-p", calc.TerminalPath(), "put", path});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tethra: " + path + " is not a file that can be copied\n");
    }
    EXPECT_EQ(calc.CommandLettersReceived().find('P'), std::string::npos);

    const ToolRun zeros = RunTethra({"-p", calc.TerminalPath(), "-b", "/dev/zero"});
    EXPECT_EQ(zeros.status, 1);
    EXPECT_EQ(zeros.err, "tethra: Line 1 of the batch file is longer than any command\n");

    const ToolRun labels =
        RunTethra({"-p", calc.TerminalPath() + ",/dev/tethra-none", "--labels", "/dev/zero", "ls"});
    EXPECT_EQ(labels.status, 1);
    EXPECT_EQ(labels.err, "tethra: Cannot read the labels file /dev/zero\n");

    // A batch that nobody writes: the tool waits, as for any batch, until Ctrl+C.
    ToolProcess waiting({"-p", calc.TerminalPath(), "-b", fifo});
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(waiting.Running());
    waiting.Interrupt();
    const ToolRun interrupted = waiting.Wait();
    EXPECT_EQ(interrupted.status, 130);
    EXPECT_EQ(interrupted.err, "tethra: Interrupted\n");
}

// A file cut short while put sends it: the calculator stores it as it was when the put began,
// never the first blocks of it with a success.
TEST_F(HostileFiles, AFileThatShrinksWhilePutSendsItArrivesWhole) {
    sim::VirtualCalculator calc({.bitRate = 9600});
    const std::string content = Pattern(20008);
    const fs::path file = dir_ / "Quiz";
    std::ofstream(file, std::ios::binary) << content;
    ToolProcess tool({"-p", calc.TerminalPath(), "put", file});
    ASSERT_TRUE(
        WaitFor([&] { return calc.CommandLettersReceived().find('P') != std::string::npos; }));
    fs::resize_file(file, 6144);
    const ToolRun run = tool.Wait();
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string stored = calc.Content("", "Quiz").value_or("");
    EXPECT_EQ(stored.size(), content.size());
    EXPECT_TRUE(stored == content);
}

// SIGTERM and SIGHUP end a transfer as Ctrl+C does: the calculator gets its CANs, no partial
// file is left, and the status is 128 + the signal's number.
TEST_F(HostileFiles, SignalsEndATransferAsCtrlCDoes) {
    sim::VirtualCalculator calc({.bitRate = 9600});
    calc.Put("", sim::Entry{"BIG", false, sim::kStringType, Pattern(30000), {}});
    const struct {
        int signal;
        int status;
        const char* text;
    } cases[] = {
        {SIGINT, 130, "Interrupted"}, {SIGTERM, 143, "Terminated"}, {SIGHUP, 129, "Hung up"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const fs::path dest = dir_ / c.text;
        fs::create_directory(dest);
        ToolProcess tool({"-p", calc.TerminalPath(), "get", "BIG", "-d", dest});
        ASSERT_TRUE(WaitFor([&] { return HasPartFile(dest); }));
        tool.Signal(c.signal);
        const ToolRun run = tool.Wait();
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.err.ends_with("tethra: Copying BIG from the calculator was cancelled\n"))
            << run.err;
        EXPECT_TRUE(fs::is_empty(dest)) << testing::PrintToString(Names(dest));
    }
}

// A second Ctrl+C while the first still winds the transfer down ends the tool at once.
TEST_F(HostileFiles, ASecondCtrlCEndsTheToolAtOnce) {
    sim::VirtualCalculator calc({.bitRate = 9600});
    calc.Put("", sim::Entry{"BIG", false, sim::kStringType, Pattern(30000), {}});
    ToolProcess tool({"-p", calc.TerminalPath(), "get", "BIG", "-d", dir_});
    ASSERT_TRUE(WaitFor([&] { return HasPartFile(dir_); }));
    tool.Interrupt();
    std::this_thread::sleep_for(50ms);
    tool.Interrupt();
    const ToolRun run = tool.Wait();
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 130);
    EXPECT_TRUE(run.err.ends_with("tethra: Ended at once by a second signal\n")) << run.err;
}

// A run killed outright leaves its part file; the next run into that folder removes it, and
// nothing of the user's, however much its name looks like a part file.
TEST_F(HostileFiles, TheNextRunRemovesAKilledRunsPartFile) {
    sim::VirtualCalculator calc({.bitRate = 9600});
    calc.Put("", sim::Entry{"BIG", false, sim::kStringType, Pattern(30000), {}});
    const fs::path outside = dir_ / "outside";
    fs::create_directory(outside);
    std::ofstream(outside / "precious") << "keep";
    const fs::path dest = dir_ / "dest";
    fs::create_directory(dest);
    std::ofstream(dest / "notes.part-1") << "mine";
    std::ofstream(dest / "thesis.part-final1") << "draft";
    std::ofstream(dest / "video.part-000001") << "k";
    std::ofstream(dest / "BIG.part-AbC123") << "a name older runs used";
    fs::create_symlink(outside / "precious", dest / ".tethra-part-AbC12345");
    const std::vector<std::string> mine = {".tethra-part-AbC12345", "BIG.part-AbC123",
                                           "notes.part-1", "thesis.part-final1",
                                           "video.part-000001"};
    {
        ToolProcess tool({"-p", calc.TerminalPath(), "get", "BIG", "-d", dest});
        ASSERT_TRUE(WaitFor([&] { return Names(dest).size() == mine.size() + 1; }));
        tool.Signal(SIGKILL);
        EXPECT_EQ(tool.Wait().signal, SIGKILL);
    }
    ASSERT_EQ(Names(dest).size(), mine.size() + 1);  // the killed run's part file is there

    const ToolRun run = RunTethra({"-p", calc.TerminalPath(), "get", "Tiny", "-d", dest});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> expected = mine;
    expected.push_back("Tiny");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dest), expected);
    EXPECT_EQ(ReadFile(dest / "thesis.part-final1"), "draft");
    EXPECT_EQ(ReadFile(outside / "precious"), "keep");
}

// A second tethra on a port that another holds is refused with the holder's name (the tethra
// that holds the lock, not the virtual calculator that keeps the terminal open), and the
// holder's exclusive mark stays as it was.
TEST_F(HostileFiles, ABusyPortNamesItsHolderAndKeepsItsHold) {
    sim::VirtualCalculator calc;
    const std::string port = calc.TerminalPath();
    const int observer = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);  // root may
    ASSERT_GE(observer, 0);
    const auto exclusive = [&] {
        int mark = -1;
        ::ioctl(observer, TIOCGEXCL, &mark);
        return mark == 1;
    };
    const fs::path batch = dir_ / "batch";
    ASSERT_EQ(::mkfifo(batch.c_str(), 0600), 0);
    ToolProcess holder({"-p", port, "-b", batch});
    const int lines = ::open(batch.c_str(), O_WRONLY);
    ASSERT_GE(lines, 0);
    ASSERT_EQ(::write(lines, "ls\n", 3), 3);
    ASSERT_TRUE(WaitFor(exclusive));

    const ToolRun refused = RunTethra({"-p", port, "version"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "tethra: " + port + " is busy: tethra (process " +
                               std::to_string(holder.Pid()) + ") holds it\n");
    std::this_thread::sleep_for(300ms);  // the calculator has seen the refused one's close
    EXPECT_TRUE(exclusive());

    ::close(lines);
    const ToolRun held = holder.Wait();
    EXPECT_EQ(held.status, 0) << held.err;
    EXPECT_NE(held.out.find("Notes"), std::string::npos);
    ::close(observer);
}

// ls --json on several calculators is one JSON document: an object per calculator, by label.
TEST_F(HostileFiles, SeveralCalculatorsGiveOneJsonDocument) {
    sim::VirtualCalculator a, b;
    const std::string missing = "/dev/tethra-none";
    const ToolRun run = RunTethra(
        {"-p", a.TerminalPath() + "," + b.TerminalPath() + "," + missing, "ls", "--json"});
    EXPECT_EQ(run.status, 1);
    const nlohmann::json doc = nlohmann::json::parse(run.out);
    ASSERT_TRUE(doc.is_object());
    EXPECT_EQ(doc.size(), 3u);
    for (const sim::VirtualCalculator* calc : {&a, &b}) {
        const nlohmann::json& one = doc.at(calc->TerminalPath());
        EXPECT_EQ(one.at("result"), "ok");
        std::vector<std::string> names;
        for (const auto& entry : one.at("output")) names.push_back(entry.at("name"));
        std::vector<std::string> listed;
        for (const sim::Entry& e : calc->List("")) listed.push_back(e.name);
        EXPECT_EQ(names, listed);
    }
    EXPECT_EQ(doc.at(missing).at("result"), "no such port");
    EXPECT_EQ(doc.at(missing).at("error"), "There is no port " + missing);
}

// A text that starts with a name keeps the name as it is; control characters of names and
// batch lines are shown escaped.
TEST_F(HostileFiles, TextsKeepNamesAndEscapeControlCharacters) {
    sim::VirtualCalculator calc;
    calc.Put("", sim::Entry{"badsha", true, sim::kDirectoryType, {}, {}});
    calc.Put("badsha", sim::Entry{"B", true, sim::kDirectoryType, {}, {}});
    calc.Put("", sim::Entry{"A\aB", false, sim::kStringType, Pattern(20), {}});

    ToolRun run = RunTethra({"-p", calc.TerminalPath(), "get", "badsha/B"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("tethra: badsha/B is a directory", 0), 0u) << run.err;

    run = RunTethra({"-p", calc.TerminalPath(), "ls"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("A\\x07B\t"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\a'), std::string::npos);

    const fs::path batch = dir_ / "batch";
    std::ofstream(batch) << "ls\nfro\x07"
                            "b\x1b[2J\n";
    run = RunTethra({"-p", calc.TerminalPath(), "-b", batch});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("tethra: Line 2: Unknown command fro\\x07b\\x1b[2J", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
}

// Names at the calculator's length limit: one of 255 plain letters is a PC file name as it is;
// 255 accented letters are 510 bytes of UTF-8, more than any PC file name, and land under the
// short form a backup gives them instead of failing once the object has crossed the line.
TEST_F(HostileFiles, AGetOfANameAtTheLengthLimitLandsWhole) {
    const std::string plain(255, 'L');
    const std::string accented(255, '\xE9');  // Latin-1
    sim::VirtualCalculator calc;
    for (const std::string& name : {plain, accented})
        calc.Put("", sim::Entry{name, false, sim::kStringType, Pattern(30), {}});
    for (const std::string& name : {plain, accented}) {
        const std::string typed = Latin1ToUtf8(name);
        SCOPED_TRACE(typed.size());
        const fs::path dest = dir_ / std::to_string(typed.size());
        fs::create_directory(dest);
        const ToolRun run = RunTethra({"-p", calc.TerminalPath(), "get", typed, "-d", dest});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> files = Names(dest);
        ASSERT_EQ(files.size(), 1u);
        if (typed.size() <= 255) {
            EXPECT_EQ(files[0], typed);
        }
        EXPECT_LE(files[0].size(), 255u);
        EXPECT_TRUE(ReadFile(dest / files[0]) == *calc.Content("", name));
    }
}
