// The connection check on states of a machine: what sysfs, the group file, the udev rules and
// /proc say comes from a folder made here; the right to open a port, another program holding
// it, a line without a calculator and the virtual calculator answering are real.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "session/CheckFindings.h"
#include "session/ConnectionCheck.h"
#include "session/UdevRules.h"
#include "sim/VirtualCalculator.h"
#include "tests/common/PtyPeer.h"
#include "tests/common/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace kalix::session;

// Makes the missing folders first and replaces a file that is already there, which the cases that
// write the group file or a rule file a second time depend on. The stream is a temporary, so the
// text is flushed and the file closed before the function returns.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// The link comes first and its target second, the reverse of create_symlink. The target need not
// exist, but a link already at that path makes create_symlink throw.
void Link(const fs::path& link, const fs::path& target) {
    fs::create_directories(link.parent_path());
    fs::create_symlink(target, link);
}

// A machine's folders in a temporary one, filled by each case.
class FakeMachine {
  public:
    FakeMachine() {
        // mkdtemp writes the final name over the X's, so this has to be a writable array. It makes
        // the folder with mode 0700, which would shut out a process that has given up root; the
        // permissions are widened below for that reason.
        char name[] = "/tmp/tethra-check-XXXXXX";
        if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
        root_ = name;
        // Readable by the user a case becomes.
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
        // Every root the check reads is pointed into the temporary folder, so the adapters,
        // processes and rules of the computer running the tests do not change a result.
        roots.sysClassTty = root_ / "sys/class/tty";
        roots.usbDevices = root_ / "sys/bus/usb/devices";
        roots.dev = root_ / "dev";
        roots.serialByPath = root_ / "dev/serial/by-path";
        roots.proc = root_ / "proc";
        roots.groupFile = root_ / "etc/group";
        // The order matters: index 0 is the folder in /etc, whose files replace those of the same
        // name in index 1. AddRule takes this index.
        roots.udevRules = {root_ / "etc/udev/rules.d", root_ / "usr/lib/udev/rules.d"};
        for (const fs::path& folder : {roots.sysClassTty, roots.usbDevices, roots.proc})
            fs::create_directories(folder);
        // The group exists but has no members; a case that needs some writes the file again.
        Write(roots.groupFile, "root:x:0:\ndialout:x:20:\n");
    }
    // remove_all removes links without following them, so /dev/null or a terminal that a case
    // linked to is left alone.
    ~FakeMachine() { fs::remove_all(root_); }
    // A copy would remove the same folder in its destructor while the first object still uses it.
    FakeMachine(const FakeMachine&) = delete;
    FakeMachine& operator=(const FakeMachine&) = delete;

    // A USB device with its ids and strings, as sysfs lays it out; with `tty` its interface
    // has a port of that name (/dev/NAME, with a by-path link).
    void AddUsbDevice(const std::string& vendor, const std::string& product,
                      const std::string& maker, const std::string& model, const std::string& driver,
                      const std::string& tty) {
        // The counter gives each device a bus name of its own: 1-1.1 for the first, 1-1.2 for the
        // second.
        const std::string bus = "1-1." + std::to_string(++devices_);
        const fs::path device = root_ / "sys/devices/pci0000:00/usb1" / bus;
        Write(device / "idVendor", vendor + "\n");
        Write(device / "idProduct", product + "\n");
        Write(device / "manufacturer", maker + "\n");
        Write(device / "product", model + "\n");
        Link(roots.usbDevices / bus, device);
        // Without a port the device is on the bus but has nothing under /sys/class/tty or /dev, as
        // when another program has taken the port away. The driver name is not used then.
        if (tty.empty()) return;
        // For the first device with ttyUSB0 this is .../usb1/1-1.1/1-1.1:1.0/ttyUSB0. The port
        // lies below the interface, which lies below the device holding idVendor and idProduct, so
        // the ids are found by going up from the port.
        const fs::path port = device / (bus + ":1.0") / tty;
        fs::create_directories(root_ / "sys/bus/usb-serial/drivers" / driver);
        // The driver's name appears only as the last part of this link's target.
        Link(port / "driver", root_ / "sys/bus/usb-serial/drivers" / driver);
        Link(roots.sysClassTty / tty / "device", port);
        // An ordinary empty file stands for the port, which is enough for cases that never ask the
        // line. Cases that need a terminal use PtyPeer instead.
        Write(roots.dev / tty, "");
        // substr(2) drops the leading "1-" of the bus name: 1-1.1 becomes 1.1, and the link is
        // called pci-0000:00:14.0-usb-0:1.1:1.0-port0.
        Link(roots.serialByPath / ("pci-0000:00:14.0-usb-0:" + bus.substr(2) + ":1.0-port0"),
             roots.dev / tty);
    }
    // The folder is an index into roots.udevRules: 0 for /etc, 1 for the system's own. A second
    // call with the same folder and file name replaces the text.
    void AddRule(int folder, const std::string& file, const std::string& text) {
        Write(roots.udevRules[static_cast<std::size_t>(folder)] / file, text);
    }
    // A process of that name; with `open`, a descriptor on that file.
    void AddProcess(const std::string& pid, const std::string& name, const std::string& open = {}) {
        // The kernel ends comm with a newline, so the name has to be read without it.
        Write(roots.proc / pid / "comm", name + "\n");
        fs::create_directories(roots.proc / pid / "fd");
        // As in the real /proc, an open file shows as a link from the descriptor's number to the
        // path, and the check can tell who holds a port by comparing that target.
        if (!open.empty()) Link(roots.proc / pid / "fd/3", open);
    }
    fs::path Dev(const std::string& name) const { return roots.dev / name; }

    platform::SystemRoots roots;

  private:
    fs::path root_;
    int devices_ = 0;
};

// The machine's side only: the line is not asked.
CheckReport CheckMachine(const FakeMachine& machine, PortChoice port = AutoPort{}) {
    // Without a port argument the check chooses among the ports of the fake machine; with a path
    // it looks at that port, which may be a real terminal outside the temporary folder.
    CheckSetup setup;
    setup.port = std::move(port);
    setup.probeLine = false;
    setup.roots = machine.roots;
    return CheckConnection(setup);
}

// Gives the first finding of the topic, or null when there is none. The pointer leads into the
// report, so the report has to be kept in a variable for as long as the finding is used.
const Finding* FindingOf(const CheckReport& report, CheckTopic topic) {
    for (const Finding& finding : report.findings)
        if (finding.topic == topic) return &finding;
    return nullptr;
}

// Printed when an expectation fails, so that the whole report can be read and not just the finding
// that was wrong.
std::string Shown(const CheckReport& report) {
    std::string text;
    for (const Finding& f : report.findings)
        text += std::string(VerdictName(f.verdict)) + " " + f.text + " | " + f.fix + "\n";
    return text;
}

// Used in two directions: as the fix the check must offer for this adapter, and in the rule tests
// as a rule that must count as an ignore. Together they show that following the advice ends the
// warning.
const char kFtdiIgnored[] =
    "ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"";

struct MachineState {
    const char* name;
    std::function<void(FakeMachine&)> make;
    // The first problem: its topic, verdict and words of its text and fix; no topic: none.
    std::optional<CheckTopic> topic;
    // Not looked at when topic is empty, since the test returns before comparing it.
    Verdict verdict = Verdict::Failed;
    // Both are searched for as parts of the finding's words. An empty string is found in any text,
    // so a case that leaves one empty makes no demand on it.
    std::string text, fix;
};

class MachineStates : public ::testing::TestWithParam<MachineState> {};

TEST_P(MachineStates, FirstProblemNamesTheCauseAndItsFix) {
    const MachineState& state = GetParam();
    FakeMachine machine;
    state.make(machine);
    const CheckReport report = CheckMachine(machine);
    const Finding* problem = report.FirstProblem();
    // Such a machine must give no problem at all, so a warning that is not called for fails the
    // case just as a wrong one does.
    if (!state.topic) {
        EXPECT_EQ(problem, nullptr) << Shown(report);
        return;
    }
    ASSERT_NE(problem, nullptr) << Shown(report);
    EXPECT_EQ(problem->topic, *state.topic) << Shown(report);
    EXPECT_EQ(problem->verdict, state.verdict) << Shown(report);
    EXPECT_NE(problem->text.find(state.text), std::string::npos) << problem->text;
    EXPECT_NE(problem->fix.find(state.fix), std::string::npos) << problem->fix;
}

// The first case uses this adapter alone and expects no problem, although no rule tells
// ModemManager to leave it. The warning therefore depends on the process running as well.
void Ftdi(FakeMachine& m) {
    m.AddUsbDevice("0403", "6001", "FTDI", "FT232R USB UART", "ftdi_sio", "ttyUSB0");
}
// The adapter is on the bus without a port, and a rule in the system's folder hands its ids to
// brltty. The missing port is only the consequence, so the first problem must be brltty and not
// the empty port list.
void Ch340Taken(FakeMachine& m) {
    m.AddUsbDevice("1a86", "7523", "", "USB Serial", "ch341", "");
    m.AddRule(1, "85-brltty.rules",
              "# Device: 1A86:7523\n"
              "ENV{PRODUCT}==\"1a86/7523/*\", ENV{BRLTTY_BRAILLE_DRIVER}=\"bm\", "
              "GOTO=\"brltty_usb_run\"\n");
}

INSTANTIATE_TEST_SUITE_P(
    ConnectionCheck, MachineStates,
    ::testing::Values(
        MachineState{"AdapterWithNothingInTheWay", Ftdi, std::nullopt, Verdict::Ok, "", ""},
        MachineState{"NoPortAtAll", [](FakeMachine&) {}, CheckTopic::Ports, Verdict::Failed,
                     "No serial port found", "Plug in the calculator's cable"},
        MachineState{"ModemManagerNotToldToLeaveTheAdapter",
                     [](FakeMachine& m) {
                         Ftdi(m);
                         m.AddProcess("77", "ModemManager");
                     },
                     CheckTopic::ModemManager, Verdict::Warning, "0403:6001", kFtdiIgnored},
        // A vendor-wide rule, written over two lines, in the system's folder.
        MachineState{"ModemManagerToldToLeaveTheVendorAlone",
                     [](FakeMachine& m) {
                         Ftdi(m);
                         m.AddProcess("77", "ModemManager");
                         // The ignore is on the second line of a rule continued with a backslash.
                         // Read line by line, the vendor match and the setting would fall apart
                         // and the warning would wrongly stay.
                         m.AddRule(1, "77-mm-usb-device-blacklist.rules",
                                   "SUBSYSTEM!=\"usb\", GOTO=\"end\"\n"
                                   "ATTRS{idVendor}==\"0403\", \\\n"
                                   "    ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n");
                     },
                     std::nullopt, Verdict::Ok, "", ""},
        MachineState{"BrlttyTookTheAdaptersPort", Ch340Taken, CheckTopic::Brltty, Verdict::Failed,
                     "1a86:7523", "sudo apt remove brltty"},
        // A file of the same name in /etc replaces the system's: a link to /dev/null masks it.
        MachineState{"BrlttysRuleMasked",
                     [](FakeMachine& m) {
                         Ch340Taken(m);
                         // With the rule masked, brltty can no longer be the cause. What remains
                         // is an adapter without a port, so the same device now gives the plain
                         // finding about ports.
                         Link(m.roots.udevRules[0] / "85-brltty.rules", "/dev/null");
                     },
                     CheckTopic::Ports, Verdict::Failed, "No serial port found", ""},
        MachineState{"BrlttyMayTakeAPortThatIsThere",
                     [](FakeMachine& m) {
                         // Here the port still exists, so the same kind of rule is a warning and
                         // not a failure. The fix names a file in /etc with the rule file's own
                         // name, the way of masking it shown in the case above.
                         m.AddUsbDevice("1a86", "7523", "", "USB Serial", "ch341", "ttyUSB0");
                         m.AddRule(1, "90-brltty-device.rules",
                                   "ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"7523\", "
                                   "ENV{BRLTTY_BRAILLE_DRIVER}=\"bm\"\n");
                     },
                     CheckTopic::Brltty, Verdict::Warning, "may take the port away",
                     "/etc/udev/rules.d/90-brltty-device.rules"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectionCheck, DescribesTheAdapterFromSysfs) {
    FakeMachine machine;
    Ftdi(machine);
    const CheckReport report = CheckMachine(machine);
    const std::string port = machine.Dev("ttyUSB0").string();
    const Finding* ports = FindingOf(report, CheckTopic::Ports);
    ASSERT_NE(ports, nullptr);
    EXPECT_EQ(ports->text, "1 serial port: " + port + ".");
    const Finding* adapter = FindingOf(report, CheckTopic::Adapter);
    ASSERT_NE(adapter, nullptr) << Shown(report);
    // Each part comes from a different place: the ids and names from the device's files, the
    // driver from the link beside the port, and the position from the by-path link's name.
    EXPECT_EQ(adapter->text, port +
                                 ": USB serial adapter 0403:6001 (FTDI FT232R USB UART), driver "
                                 "ftdi_sio, at pci-0000:00:14.0-usb-0:1.1:1.0-port0.");
    EXPECT_FALSE(report.CalculatorAnswered());
}

// Windows tells of a USB device it has no driver for; only a serial chip's is the check's.
TEST(ConnectionCheck, AUsbSerialAdapterWithoutADriverIsNamedWithItsFix) {
    // The last member of the device says whether it lacks a driver. A finding needs both that and
    // ids known as a serial adapter's, and the last two cases each take one of them away.
    const struct {
        platform::UsbDevice device;
        bool found;
    } cases[] = {
        {{"0403", "6001", "FT232R USB UART", true}, true},
        {{"1a86", "7523", "", true}, true},
        {{"0403", "6001", "FT232R USB UART", false}, false},  // it has its driver
        {{"046d", "c52b", "USB Receiver", true}, false},      // no serial adapter
    };
    for (const auto& c : cases) {
        const std::optional<Finding> finding = check::WithoutDriver(c.device);
        // This has to be an assertion that stops the test, because the lines after the continue
        // read the finding.
        ASSERT_EQ(finding.has_value(), c.found) << c.device.vendor;
        if (!finding) continue;
        EXPECT_EQ(finding->topic, CheckTopic::Adapter);
        EXPECT_EQ(finding->verdict, Verdict::Failed);
        EXPECT_NE(finding->text.find(c.device.vendor + ":" + c.device.product), std::string::npos);
        EXPECT_NE(finding->text.find("no driver"), std::string::npos) << finding->text;
        EXPECT_NE(finding->fix.find("Install the adapter's driver"), std::string::npos);
    }
    // The device's own name is shown in brackets when it has one; the 1a86:7523 case above has an
    // empty name and still gets its finding.
    EXPECT_NE(check::WithoutDriver({"0403", "6001", "FT232R USB UART", true})
                  ->text.find("(FT232R USB UART)"),
              std::string::npos);
}

TEST(ConnectionCheck, AnotherProgramHoldingThePortIsNamedWithItsProcess) {
    FakeMachine machine;
    // A real terminal whose path serves twice: as the port named to the check and as the target of
    // minicom's descriptor link.
    PtyPeer far;
    machine.AddProcess("4242", "minicom", far.Path());
    const CheckReport report = CheckMachine(machine, far.Path());
    const Finding* holder = FindingOf(report, CheckTopic::Holder);
    ASSERT_NE(holder, nullptr) << Shown(report);
    EXPECT_EQ(holder->verdict, Verdict::Failed);
    EXPECT_EQ(holder->text, far.Path() +
                                " is open in minicom (process 4242): it takes the "
                                "calculator's answers or keeps the port from opening.");
    EXPECT_EQ(holder->fix, "Close minicom, or end it: kill 4242");
}

TEST(ConnectionCheck, ANamedPortThatIsNotThere) {
    FakeMachine machine;
    // Only the path is made, not the file, so the port is named but absent.
    const std::string port = machine.Dev("ttyUSB7").string();
    const CheckReport report = CheckMachine(machine, port);
    const Finding* problem = report.FirstProblem();
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(problem->topic, CheckTopic::Access);
    EXPECT_EQ(problem->text, "There is no " + port + ".");
    // The user named a port: an empty list is no failure of its own.
    EXPECT_EQ(FindingOf(report, CheckTopic::Ports)->verdict, Verdict::Info);
}

// The right to open a port, for a user who is not root: the check runs in a child process that
// has become nobody, on a real terminal given an owner, group and mode; the group file is the
// case's own, while the child's groups are what setgroups gave it.
struct AccessState {
    const char* name;
    unsigned mode;
    std::string groupFile;  // gid 20 is the port's group
    // PORT stands for the terminal's path, which is known only when the test runs.
    std::string text, fix;
};

class AccessStates : public ::testing::TestWithParam<AccessState> {};

// The child builds the report as nobody and sends the first problem's text and fix through a pipe.
// The parent does the comparing, because an expectation that failed in the child would not be
// counted in the parent's result.
TEST_P(AccessStates, SaysWhyNobodyMayNotOpenIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a port nobody may not open";
    const AccessState& state = GetParam();
    FakeMachine machine;
    Write(machine.roots.groupFile, state.groupFile);
    PtyPeer far;
    // Root owns the terminal and group 20 has it, so the mode and the case's group file together
    // decide which explanation is right.
    ASSERT_EQ(::chown(far.Path().c_str(), 0, 20), 0);
    ASSERT_EQ(::chmod(far.Path().c_str(), state.mode), 0);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(out[0]);
        // This and "no problem" hold no newline, so the parent's search for the split fails and
        // prints them as the reason.
        std::string said = "cannot become nobody";
        // The order is needed: dropping the groups and changing the group id both take root's
        // rights, which setuid gives up for good. Emptying the group list also makes sure that
        // nobody does not keep a group inherited from root.
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
            const CheckReport report = CheckMachine(machine, far.Path());
            const Finding* problem = report.FirstProblem();
            said = problem ? problem->text + "\n" + problem->fix : "no problem";
        }
        // The child then leaves through _exit, which runs no destructors. A normal return would
        // remove the temporary folder that the parent still owns and go on running tests in a
        // second process.
        const ssize_t written = ::write(out[1], said.data(), said.size());
        ::_exit(written == static_cast<ssize_t>(said.size()) ? 0 : 1);
    }
    ::close(out[1]);
    // The parent's copy of the write end has to be closed before this, or the read loop would
    // never see the end of the pipe.
    std::string said;
    char buffer[512];
    // Reading until the end comes before waitpid, so a child with more to say than the pipe holds
    // cannot block while the parent waits for it to exit.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof(buffer))) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    // The child put one newline between text and fix, so the first one separates them.
    const std::size_t split = said.find('\n');
    ASSERT_NE(split, std::string::npos) << said;
    const auto withPort = [&](std::string text) {
        // Replaces every PORT, as the last case names it twice in its fix. The loop ends because
        // the path put in does not contain the word itself.
        for (std::size_t at; (at = text.find("PORT")) != std::string::npos;)
            text.replace(at, 4, far.Path());
        return text;
    };
    EXPECT_EQ(said.substr(0, split), withPort(state.text));
    EXPECT_EQ(said.substr(split + 1), withPort(state.fix));
}

// In the first two cases the mode lets the group in (0660 is rw-rw----), and the group file
// decides between joining and logging in again. In the third, nobody is listed in the group, but
// 0600 gives the group nothing, so joining alone would not help and the mode must be changed too.
INSTANTIATE_TEST_SUITE_P(
    ConnectionCheck, AccessStates,
    ::testing::Values(
        AccessState{"NotInTheGroup", 0660, "dialout:x:20:alice\n",
                    "nobody may not open PORT: only root and the group dialout may (rw-rw----).",
                    "Join the group: sudo usermod -aG dialout nobody, then log out and in again."},
        AccessState{"JoinedButNotLoggedInAgain", 0660, "dialout:x:20:alice,nobody\n",
                    "nobody has joined the group dialout, which may open PORT, but this login "
                    "started before and does not have it yet.",
                    "Log out and in again (or restart); until then `newgrp dialout` gives one "
                    "terminal the group."},
        AccessState{"OnlyTheOwnerMay", 0600, "dialout:x:20:nobody\n",
                    "nobody may not open PORT: it belongs to root (group dialout) with mode "
                    "rw-------, which lets no one else use it.",
                    "Let a group use it and join that group: sudo chgrp dialout PORT; sudo chmod "
                    "660 PORT; sudo usermod -aG dialout nobody, then log in again."}),
    [](const auto& info) { return std::string(info.param.name); });

// The line itself, through a session as the tool and the window open it.
TEST(ConnectionCheck, TheVirtualCalculatorAnswersAtTheFirstSpeed) {
    // Here the roots stay at their defaults and the line is asked, so the report comes from a real
    // exchange over the virtual calculator's terminal.
    sim::VirtualCalculator calculator;
    CheckSetup setup;
    setup.port = calculator.TerminalPath();
    std::vector<std::string> steps;
    const CheckReport report = CheckConnection(
        setup, {nullptr, [&](const std::string& s) { steps.push_back(s); }, nullptr});
    ASSERT_TRUE(report.CalculatorAnswered()) << Shown(report);
    EXPECT_EQ(report.port, calculator.TerminalPath());
    EXPECT_EQ(report.version, "Kalix XModem server 2.1");
    EXPECT_EQ(report.speed, LineSpeed::Bps9600);
    EXPECT_EQ(report.FirstProblem(), nullptr) << Shown(report);
    EXPECT_EQ(report.findings.back().text, "A calculator answered on " + calculator.TerminalPath() +
                                               " at 9600 bit/s: Kalix XModem server 2.1");
    // One step means one speed was tried: after an answer at 9600 the others are not asked.
    EXPECT_EQ(steps.size(), 1u);
}

TEST(ConnectionCheck, ALineWithoutACalculatorIsAskedAtEverySpeedChosenFirst) {
    PtyPeer silent;
    CheckSetup setup;
    setup.port = silent.Path();
    // The chosen speed goes first and the other three follow from fast to slow, which gives the
    // order 2400, 9600, 4800, 1200 in the text below.
    setup.speed = LineSpeed::Bps2400;
    const CheckReport report = CheckConnection(setup);
    EXPECT_FALSE(report.CalculatorAnswered());
    const Finding* problem = report.FirstProblem();
    ASSERT_NE(problem, nullptr) << Shown(report);
    EXPECT_EQ(problem->topic, CheckTopic::Line);
    EXPECT_EQ(problem->text, silent.Path() +
                                 " opens, but no calculator answered the version query at 2400, "
                                 "9600, 4800 or 1200 bit/s.");
    EXPECT_NE(problem->fix.find("Start the calculator's XModem server (RShift RightArrow)"),
              std::string::npos);
    // The version letter went out once a speed.
    const std::string sent = silent.AllReceived();
    // A lower bound, so a query repeated within one speed does not fail the test.
    EXPECT_GE(std::count(sent.begin(), sent.end(), 'V'), 4);
}

TEST(ConnectionCheck, AStopEndsTheAskingAtOnce) {
    PtyPeer silent;
    CheckSetup setup;
    setup.port = silent.Path();
    bool asked = false;
    CheckHooks hooks;
    // The first step sets the flag that stopRequested reads, so the stop arrives once the asking
    // has begun and not before the check starts.
    hooks.step = [&](const std::string&) { asked = true; };
    hooks.stopRequested = [&] { return asked; };
    const CheckReport report = CheckConnection(setup, hooks);
    EXPECT_TRUE(report.cancelled);
    // A line that was not asked to the end proves nothing, so the report must not say that no
    // calculator answered.
    EXPECT_EQ(FindingOf(report, CheckTopic::Line), nullptr) << Shown(report);
}

// Without asking the line, the failed attempt stands for it, unless the machine explains it.
TEST(ConnectionCheck, AFailedAttemptStandsForTheLine) {
    FakeMachine machine;
    PtyPeer far;
    CheckSetup setup;
    setup.port = far.Path();
    setup.probeLine = false;
    setup.roots = machine.roots;
    // The speed in the finding has to come from this attempt, as setup.speed is not set here. 4800
    // shows that it does.
    setup.attempt = FailedAttempt{far.Path(), LineSpeed::Bps4800,
                                  Error(ErrorKind::NoAnswer, "No answer from a calculator")};
    CheckReport report = CheckConnection(setup);
    const Finding* problem = report.FirstProblem();
    ASSERT_NE(problem, nullptr) << Shown(report);
    EXPECT_EQ(problem->text, "No calculator answered on " + far.Path() + " at 4800 bit/s.");
    // Nothing may reach the port, since probeLine is off and the finding rests on the attempt
    // alone.
    EXPECT_TRUE(far.AllReceived().empty());

    // Now the machine explains the failure: a process holds the port. The holder becomes the first
    // problem, and the failed attempt gets no finding of its own about the line.
    machine.AddProcess("4242", "minicom", far.Path());
    setup.roots = machine.roots;
    setup.attempt = FailedAttempt{far.Path(), LineSpeed::Bps9600,
                                  Error(ErrorKind::PortBusy, far.Path() + " is busy")};
    report = CheckConnection(setup);
    EXPECT_EQ(report.FirstProblem()->topic, CheckTopic::Holder) << Shown(report);
    EXPECT_EQ(FindingOf(report, CheckTopic::Line), nullptr) << Shown(report);
}

// The rules as udev matches them: patterns, alternatives, PRODUCT without leading zeros.
TEST(UdevRules, MatchTheAdapterByItsIds) {
    struct Case {
        std::string rule;
        UdevDevice device;
        bool ignored;
    };
    // The device is given as vendor, product and port name. In the PRODUCT case, 0403 has to be
    // compared as 403, and the ttyACM0 case matches by port name alone, whatever the ids are.
    const Case cases[] = {
        {kFtdiIgnored, {"0403", "6001", "ttyUSB0"}, true},
        {kFtdiIgnored, {"0403", "6015", "ttyUSB0"}, false},
        {"ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"ea6[0-9]\", "
         "ENV{ID_MM_DEVICE_IGNORE}=\"1\"",
         {"10c4", "ea60", "ttyUSB0"},
         true},
        {"KERNEL==\"ttyACM*|ttyUSB*\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"",
         {"2341", "0043", "ttyACM0"},
         true},
        {"ENV{PRODUCT}==\"403/6001/*\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"",
         {"0403", "6001", ""},
         true},
        // Set to nothing, or only compared: no ignore.
        {"ATTRS{idVendor}==\"0403\", ENV{ID_MM_DEVICE_IGNORE}=\"0\"", {"0403", "6001", ""}, false},
        {"ENV{ID_MM_DEVICE_IGNORE}==\"1\", ATTRS{idVendor}==\"0403\"", {"0403", "6001", ""}, false},
        // A rule that names no device is not taken for one about this one.
        {"ENV{ID_MM_DEVICE_IGNORE}=\"1\"", {"0403", "6001", "ttyUSB0"}, false},
    };
    for (const Case& c : cases) {
        // Each rule stands alone in its list, so a match can come from no other rule.
        const std::vector<UdevRule> rules{{"70-x.rules", 1, c.rule}};
        EXPECT_EQ(ModemManagerIgnores(rules, c.device).has_value(), c.ignored) << c.rule;
    }
}

// The package's example, once its rule is no longer a comment and carries the adapter's ids,
// is one the check takes for ModemManager's ignore.
TEST(UdevRules, ThePackagesExampleWorksOnceUncommented) {
    const std::string example = ReadFile(TETHRA_SOURCE_DIR "/udev/70-tethrakit-modemmanager.rules");
    // An empty text would also give no rules, and the first expectation below would then pass
    // without having tested anything.
    ASSERT_FALSE(example.empty());
    FakeMachine machine;
    machine.AddRule(0, "70-tethrakit-modemmanager.rules", example);
    const std::vector<UdevRule> asShipped = ReadUdevRules(machine.roots.udevRules);
    // The message is put together only when the expectation fails, so front() is not called on the
    // empty list.
    EXPECT_TRUE(asShipped.empty()) << asShipped.front().text;
    std::string edited = example;
    // The newline in the search ties it to a commented line that begins with the rule itself and
    // not with prose. The match starts at the newline, so rule + 1 is the comment sign, and
    // erasing that one character leaves a line starting with ATTRS.
    const std::size_t rule = edited.find("\n#ATTRS");
    ASSERT_NE(rule, std::string::npos);
    edited.erase(rule + 1, 1);
    // The same folder and name as before, so the edited text replaces the shipped one, and the
    // rules are read again from disk.
    machine.AddRule(0, "70-tethrakit-modemmanager.rules", edited);
    EXPECT_TRUE(
        ModemManagerIgnores(ReadUdevRules(machine.roots.udevRules), {"0403", "6001", "ttyUSB0"}));
}

}  // namespace
