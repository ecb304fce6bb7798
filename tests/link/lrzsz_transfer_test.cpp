// The block transfers against an independent XModem implementation: lrzsz's rx and sx, each
// on its own pseudo-terminal made by socat, in the 8-bit sum mode that both sides speak.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "link/Transfer.h"
#include "tests/common/TestFiles.h"

using namespace kalix;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);
    if (n > 0) s.back() = 'Z';  // a file ending in fill-like bytes would prove nothing
    return s;
}

bool HaveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// One lrzsz program behind a pseudo-terminal: socat runs it in `dir` and offers the terminal
// as dir/tty.
class LrzszPeer {
  public:
    LrzszPeer(const fs::path& dir, const std::string& command) : tty_(dir / "tty") {
        const std::string pty = "pty,raw,echo=0,link=" + tty_.string();
        const std::string exec = "EXEC:" + command + ",pipes";
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(dir.c_str()) != 0) ::_exit(127);
            ::execlp("socat", "socat", pty.c_str(), exec.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 250 && !fs::exists(tty_); ++i) std::this_thread::sleep_for(20ms);
    }
    ~LrzszPeer() {
        if (pid_ > 0 && !Wait(0ms)) {
            ::kill(pid_, SIGTERM);
            Wait(2s);
        }
    }
    const fs::path& Terminal() const { return tty_; }
    // Waits for socat (and so the lrzsz program) to end; true when it did.
    bool Wait(std::chrono::milliseconds timeout) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        do {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            std::this_thread::sleep_for(20ms);
        } while (std::chrono::steady_clock::now() < until);
        return false;
    }

  private:
    fs::path tty_;
    pid_t pid_ = -1;
};

class LrzszTest : public ::testing::TestWithParam<std::size_t> {
  protected:
    void SetUp() override {
        if (!HaveTool("socat") || !HaveTool("rx") || !HaveTool("sx"))
            GTEST_FAIL() << "lrzsz or socat is not installed (scripts/setup installs them)";
        char name[] = "/tmp/tethra-lrzsz-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    fs::path dir_;
};

}  // namespace

// rx keeps whole blocks, fill included: the file comes first, then our 0x00 fill.
TEST_P(LrzszTest, SenderToRx) {
    const std::size_t size = GetParam();
    const std::string content = RandomBytes(size, static_cast<unsigned>(size));
    const fs::path source = dir_ / "source.bin";
    std::ofstream(source, std::ios::binary) << content;
    LrzszPeer rx(dir_, "rx -X out.bin");
    ASSERT_TRUE(fs::exists(rx.Terminal()));
    TPortHandle line = OpenPort(rx.Terminal().string(), 9600);
    bool ok = false;
    ok = SendFile(line, source.string(), {}).succeeded;
    EXPECT_TRUE(ok);
    EXPECT_TRUE(rx.Wait(5s));
    ClosePort(line);
    const std::string out = ReadFile(dir_ / "out.bin");
    const std::size_t blocks = (size + 1023) / 1024;
    ASSERT_EQ(out.size(), blocks * 1024);
    EXPECT_TRUE(out.substr(0, size) == content);
    EXPECT_EQ(out.substr(size), std::string(out.size() - size, '\0'));
}

// sx sends 1024-byte blocks, then 128-byte ones for the last 896 bytes or fewer, padded with
// 0x1A: the receiver keeps exactly the announced length.
TEST_P(LrzszTest, SxToReceiver) {
    const std::size_t size = GetParam();
    const std::string content = RandomBytes(size, static_cast<unsigned>(size) + 1);
    std::ofstream(dir_ / "in.bin", std::ios::binary) << content;
    LrzszPeer sx(dir_, "sx -k in.bin");
    ASSERT_TRUE(fs::exists(sx.Terminal()));
    TPortHandle line = OpenPort(sx.Terminal().string(), 9600);
    const fs::path target = dir_ / "fetched.bin";
    std::vector<int> positions;
    bool ok = false;
    ok = ReceiveFile(line, target.string(), static_cast<std::int32_t>(size),
                     {{},
                      [&](const std::string&, int kind, int position, int) {
                          if (kind == rkProgress) positions.push_back(position);
                      }})
             .succeeded;
    EXPECT_TRUE(ok);
    EXPECT_TRUE(sx.Wait(5s));
    ClosePort(line);
    EXPECT_TRUE(ReadFile(target) == content);
    const std::size_t longBlocks = size > 896 ? (size - 896 + 1023) / 1024 : 0;
    const std::size_t shortBlocks = (size - std::min(size, longBlocks * 1024) + 127) / 128;
    EXPECT_EQ(positions.size(), longBlocks + shortBlocks);
}

INSTANTIATE_TEST_SUITE_P(Size, LrzszTest, ::testing::Values(100, 2500));
