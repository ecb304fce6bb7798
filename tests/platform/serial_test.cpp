#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "platform/SerialPortList.h"
#include "platform/SerialPortPosition.h"
#include "tests/common/PtyPeer.h"

namespace fs = std::filesystem;
using namespace std::chrono;

class FakeSysfs : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ =
            fs::temp_directory_path() /
            ("tethra-sysfs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + std::to_string(::getpid()));
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    void AddPort(const std::string& name, bool withDriver, const char* type = nullptr) {
        fs::create_directories(root_ / name / "device");
        if (withDriver) fs::create_directories(root_ / name / "device" / "driver");
        if (type) std::ofstream(root_ / name / "type") << type << "\n";
    }
    fs::path root_;
};

TEST_F(FakeSysfs, ListsPortsWithADriverAndLeavesOutPhantoms) {
    AddPort("ttyUSB0", true);
    AddPort("ttyS0", true, "4");
    AddPort("ttyS1", true, "0");  // phantom 8250 port
    AddPort("tty1", false);       // a virtual console has no device driver
    AddPort("ttyACM0", true);
    EXPECT_EQ(platform::ListSerialPorts(root_, "/dev"),
              (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB0"}));
}

TEST_F(FakeSysfs, MissingTreeGivesNoPorts) {
    EXPECT_TRUE(platform::ListSerialPorts(root_ / "absent").empty());
}

// udev's links name the USB position; a port reached through another link of its own (as
// /dev/ttyUSB0 may be) still finds its position, and a port with no link has none.
TEST_F(FakeSysfs, PortPositionIsTheByPathLinkToThePort) {
    const fs::path dev = root_ / "dev";
    fs::create_directories(dev / "serial" / "by-path");
    for (const char* port : {"ttyUSB0", "ttyUSB1", "ttyS0"}) std::ofstream(dev / port) << "";
    fs::create_symlink("../../ttyUSB1", dev / "serial" / "by-path" / "pci-0:1.2:1.0-port0");
    fs::create_symlink("../../ttyUSB0", dev / "serial" / "by-path" / "pci-0:1.3:1.0-port0");
    fs::create_symlink(dev / "ttyUSB0", dev / "modem");
    const fs::path byPath = dev / "serial" / "by-path";
    EXPECT_EQ(platform::SerialPortPosition((dev / "ttyUSB1").string(), byPath),
              "pci-0:1.2:1.0-port0");
    EXPECT_EQ(platform::SerialPortPosition((dev / "modem").string(), byPath),
              "pci-0:1.3:1.0-port0");
    EXPECT_EQ(platform::SerialPortPosition((dev / "ttyS0").string(), byPath), "");
    EXPECT_EQ(platform::SerialPortPosition((dev / "absent").string(), byPath), "");
    EXPECT_EQ(platform::SerialPortPosition((dev / "ttyUSB0").string(), root_ / "none"), "");
}

TEST(SerialPort, OpeningAMissingDeviceFails) {
    EXPECT_THROW(platform::SerialPort::Open("/dev/tethra-no-such-port", 9600),
                 platform::SerialError);
}

TEST(SerialPort, AllByteValuesPassBothWays) {
    PtyPeer peer;
    auto port = platform::SerialPort::Open(peer.Path(), 9600);
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    port.Write(reinterpret_cast<const std::uint8_t*>(all.data()), all.size());
    EXPECT_EQ(peer.Take(256), all);

    peer.Send(all);
    port.SetReadTimeouts({1000, 0});
    std::string in(256, '\0');
    EXPECT_EQ(port.Read(reinterpret_cast<std::uint8_t*>(in.data()), in.size()), 256u);
    EXPECT_EQ(in, all);
}

TEST(SerialPort, ShortReadEndsAtTheTotalTimeout) {
    PtyPeer peer;
    auto port = platform::SerialPort::Open(peer.Path(), 9600);
    port.SetReadTimeouts({200, 30});
    peer.Send("abc");
    std::uint8_t buf[10];
    const auto start = platform::Clock::now();
    EXPECT_EQ(port.Read(buf, 10), 3u);
    const auto took = duration_cast<milliseconds>(platform::Clock::now() - start).count();
    EXPECT_GE(took, 200 + 30 * 10 - 5);  // constant + per-byte x n
    EXPECT_LT(took, 1500);
}

TEST(SerialPort, HoldsTheLineExclusivelyAndReleasesItOnClose) {
    PtyPeer peer;
    const int observer = ::open(peer.Path().c_str(), O_RDWR | O_NOCTTY);  // root bypasses it
    ASSERT_GE(observer, 0);
    int exclusive = -1;
    {
        auto port = platform::SerialPort::Open(peer.Path(), 9600);
        ASSERT_EQ(::ioctl(observer, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 1);
    }
    // A pseudo-terminal keeps the mark past the last close unless it is lifted.
    ASSERT_EQ(::ioctl(observer, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    ::close(observer);
}

// The exclusive mark belongs to the terminal, not to a descriptor: a second opener that gets
// past it (root does) is refused by the lock and must leave the holder's mark as it was.
TEST(SerialPort, ARefusedOpenerLeavesTheHoldersMark) {
    PtyPeer peer;
    const int observer = ::open(peer.Path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(observer, 0);
    const auto exclusive = [&] {
        int mark = -1;
        EXPECT_EQ(::ioctl(observer, TIOCGEXCL, &mark), 0);
        return mark;
    };
    auto holder = platform::SerialPort::Open(peer.Path(), 9600);
    ASSERT_EQ(exclusive(), 1);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            platform::SerialPort::Open(peer.Path(), 9600);
            ADD_FAILURE() << "opened twice";
        } catch (const platform::SerialError& e) {
            EXPECT_EQ(e.Problem(), platform::OpenProblem::Busy);
        }
        EXPECT_EQ(exclusive(), 1);
    }
    holder.Close();
    EXPECT_EQ(exclusive(), 0);
    ::close(observer);
}

// The rate goes to termios as a number of bit/s: the rates termios knows are set exactly, and a
// number that termios would take for one of its own speed codes (13 is B9600's) is no rate.
TEST(SerialPort, OnlyTheRatesTermiosKnowsAreAccepted) {
    const struct {
        int bitsPerSecond;
        speed_t expected;  // B0: refused
    } cases[] = {{9600, B9600},     {4800, B4800}, {2400, B2400}, {1200, B1200}, {300, B300},
                 {115200, B115200}, {1234, B0},    {13, B0},      {0, B0},       {-9600, B0}};
    PtyPeer peer;
    const int fd = ::open(peer.Path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bitsPerSecond);
        platform::MakeRaw(fd, 1200);
        if (c.expected == B0) {
            EXPECT_THROW(platform::MakeRaw(fd, c.bitsPerSecond), platform::SerialError);
            continue;
        }
        platform::MakeRaw(fd, c.bitsPerSecond);
        termios tio{};
        ASSERT_EQ(::tcgetattr(fd, &tio), 0);
        EXPECT_EQ(::cfgetospeed(&tio), c.expected);
        EXPECT_EQ(::cfgetispeed(&tio), c.expected);
    }
    ::close(fd);
}

TEST(SerialPort, TheLineHasOneOwnerAndIsReleasedWhenItChangesHands) {
    PtyPeer peer;
    const int observer = ::open(peer.Path().c_str(), O_RDWR | O_NOCTTY);  // before the lock
    ASSERT_GE(observer, 0);
    const auto locked = [&] {
        int exclusive = -1;
        EXPECT_EQ(::ioctl(observer, TIOCGEXCL, &exclusive), 0);
        return exclusive == 1;
    };
    platform::SerialPort none;
    EXPECT_FALSE(none.IsOpen());

    platform::SerialPort first = platform::SerialPort::Open(peer.Path(), 9600);
    platform::SerialPort moved = std::move(first);
    EXPECT_FALSE(first.IsOpen());
    ASSERT_TRUE(moved.IsOpen());
    EXPECT_TRUE(locked());
    const std::string ping = "ping";
    moved.Write(reinterpret_cast<const std::uint8_t*>(ping.data()), ping.size());
    EXPECT_EQ(peer.Take(4), ping);

    // Taking another line releases the one held.
    PtyPeer other;
    moved = platform::SerialPort::Open(other.Path(), 9600);
    EXPECT_EQ(moved.Path(), other.Path());
    EXPECT_FALSE(locked());

    moved.Close();
    EXPECT_FALSE(moved.IsOpen());
    EXPECT_NO_THROW(moved.Close());
    ::close(observer);
}

namespace {
void IgnoreSignal(int) {}
}  // namespace

// Signals that interrupt the wait end neither a read nor its count of bytes.
TEST(SerialPort, ReadOutlastsSignals) {
    struct sigaction action {};
    action.sa_handler = IgnoreSignal;  // no SA_RESTART: poll() and read() see EINTR
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

    PtyPeer peer;
    auto port = platform::SerialPort::Open(peer.Path(), 9600);
    const pthread_t reader = ::pthread_self();
    std::thread disturber([&] {
        for (int i = 0; i < 5; ++i) {
            platform::Clock::SleepFor(milliseconds(40));
            ::pthread_kill(reader, SIGUSR1);
        }
        peer.Send("abc");
    });
    std::uint8_t buf[3] = {};
    std::size_t got = 0;
    EXPECT_NO_THROW(got = port.Read(buf, 3, {10000, 0}));
    disturber.join();
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), got), "abc");
    ::sigaction(SIGUSR1, &previous, nullptr);
}
