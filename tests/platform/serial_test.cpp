#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "tests/common/PtyPeer.h"
#include "platform/SerialPort.h"
#include "platform/SerialPortList.h"

namespace fs = std::filesystem;
using namespace std::chrono;

class FakeSysfs : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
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
    const auto start = steady_clock::now();
    EXPECT_EQ(port.Read(buf, 10), 3u);
    const auto took = duration_cast<milliseconds>(steady_clock::now() - start).count();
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
