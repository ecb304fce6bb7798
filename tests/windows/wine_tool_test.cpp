// tethra.exe on the Win32 serial interface, run under Wine on a COM port that is a link to a
// virtual calculator's terminal: every command's output, exit status and fetched file must be
// those of the Linux build against a calculator in the same state.
//
// Wine's serial emulation beside Windows's, as seen with Wine 8.0:
// - A COM port made by linking dosdevices/comN to a terminal is not entered in the registry's
//   serial-port map, which Windows drivers fill for every port. The test enters it itself, as
//   a driver would; the port list reads only the registry, so it is right on both.
// - Share mode 0 does not keep a second CreateFile off an open port (Windows refuses it with
//   ERROR_ACCESS_DENIED). The link opens a port once and holds it, so nothing relies on the
//   refusal.
// - SetCommState with DTR and RTS held on succeeds on a pseudo-terminal, which has no modem
//   lines to raise; the code asks for them as a real port needs them either way.
// - ReadFile with total time-outs behaves as on Windows: it returns when all bytes came, or
//   after constant + per-byte x n ms with what came by then; so one call per read suits both.
// - Standard output in text mode turns "\n" into "\r\n", as on Windows; the comparison with
//   the Linux build's output reads both as lines.
// How long a listing waits on the line under Wine beside Linux is a benchmark
// (bench/windows), not a test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sim/VirtualCalculator.h"
#include "support/Utils.h"
#include "tests/common/TestFiles.h"
#include "tests/windows/Subprocess.h"
#include "tests/windows/WinePrefix.h"

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> FilesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
        files[e.path().filename().string()] = ReadFile(e.path());
    return files;
}

// The calculator's whole tree as text: path, kind, type and content of every entry.
void DescribeTree(const sim::VirtualCalculator& calc, const std::string& dir, std::string& out) {
    for (const sim::Entry& e : calc.List(dir)) {
        const std::string path = dir.empty() ? e.name : dir + "/" + e.name;
        out += path + (e.isDirectory ? " dir" : " obj ") + std::to_string(e.typeCode) + " " +
               std::to_string(e.content.size()) + " " + std::to_string(NibbleCRC(e.content)) + "\n";
        if (e.isDirectory) DescribeTree(calc, path, out);
    }
}

std::string Tree(const sim::VirtualCalculator& calc) {
    std::string out;
    DescribeTree(calc, "", out);
    return out;
}

// None when tethra.exe was not built.
WinePrefix* Prefix() {
    return fs::exists(TETHRA_EXE) ? &SharedPrefix() : nullptr;
}

class WineTool : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(TETHRA_EXE).empty() || !Prefix())
            GTEST_FAIL() << "tethra.exe was not built: the mingw-w64 cross compiler "
                            "(g++-mingw-w64-x86-64-posix) was missing when this build was "
                            "configured; scripts/setup installs it";
        prefix_ = Prefix();
    }
    WinePrefix* prefix_ = nullptr;
};

const std::string kPutContent = std::string("\x00\x01\x1A\x7F\xFF line\r\n", 12) + "tail";

struct ToolCase {
    const char* what;
    std::vector<std::string> args;
    int status;  // what the Linux build gives, so that two equal failures cannot pass as one
};

class SameAsLinux : public WineTool, public ::testing::WithParamInterface<ToolCase> {};

// Each command on a fresh calculator per build: the same output lines, exit status, error
// text, PC files and calculator tree afterwards.
TEST_P(SameAsLinux, OutputFilesAndCalculatorMatch) {
    const ToolCase& c = GetParam();
    struct Side {
        sim::VirtualCalculator calc;
        fs::path folder = NewFolder("tethra-side");
        RunResult result;
        ~Side() { fs::remove_all(folder); }
    };
    Side linux, windows;
    for (Side* s : {&linux, &windows})
        std::ofstream(s->folder / "note.bin", std::ios::binary) << kPutContent;

    std::vector<std::string> args = {"-p", linux.calc.TerminalPath()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    linux.result = LinuxTool(args, linux.folder);
    ASSERT_EQ(linux.result.status, c.status) << c.what << ": " << linux.result.err;

    prefix_->LinkPort(windows.calc.TerminalPath());
    args = {"-p", kPort};
    args.insert(args.end(), c.args.begin(), c.args.end());
    windows.result = prefix_->Tool(args, windows.folder);

    EXPECT_EQ(windows.result.status, linux.result.status) << windows.result.err;
    EXPECT_EQ(Lines(windows.result.out), linux.result.out);
    EXPECT_EQ(Lines(windows.result.err), linux.result.err);
    EXPECT_EQ(FilesIn(windows.folder), FilesIn(linux.folder));
    EXPECT_EQ(Tree(windows.calc), Tree(linux.calc));
    EXPECT_EQ(windows.calc.CommandTextsReceived(), linux.calc.CommandTextsReceived());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SameAsLinux,
    ::testing::Values(ToolCase{"version", {"version"}, 0}, ToolCase{"mem", {"mem"}, 0},
                      ToolCase{"ls", {"ls"}, 0}, ToolCase{"ls_nested", {"ls", "GAMES"}, 0},
                      ToolCase{"get", {"get", "Hello"}, 0},
                      ToolCase{"get_renamed", {"get", "FastLib", "-o", "lib.bin"}, 0},
                      ToolCase{"get_missing", {"get", "Nothing"}, 1},
                      ToolCase{"put", {"put", "note.bin", "-n", "Note"}, 0},
                      ToolCase{"put_unstorable", {"put", "note.bin"}, 1},
                      ToolCase{"put_replace", {"put", "note.bin", "-n", "Notes", "--replace"}, 0},
                      ToolCase{"put_missing", {"put", "absent"}, 1},
                      ToolCase{"rm", {"rm", "Notes"}, 0},
                      ToolCase{"mv", {"mv", "Notes", "Memo"}, 0}),
    [](const auto& info) { return std::string(info.param.what); });

// One command on two COM ports at once: the file lands on both calculators and the table ends
// the output with a row for each, as on Linux; a backup of both puts each calculator into a
// folder of its own, though Windows keeps the ports' own names for its devices.
TEST_F(WineTool, OneCommandRunsOnTwoPortsAtOnce) {
    sim::VirtualCalculator first, second;
    prefix_->LinkPort(first.TerminalPath(), "COM7");
    prefix_->LinkPort(second.TerminalPath(), "COM8");
    const fs::path folder = NewFolder("tethra-class-set");
    std::ofstream(folder / "note.bin", std::ios::binary) << kPutContent;
    const RunResult r = prefix_->Tool({"-p", "COM7,COM8", "put", "note.bin", "-n", "Note"}, folder);
    const RunResult backup = prefix_->Tool({"-p", "COM7,COM8", "backup", "class"}, folder);
    const bool firstBackedUp = fs::exists(folder / "class" / "%43OM7" / "manifest.json");
    const bool secondBackedUp = fs::exists(folder / "class" / "%43OM8" / "Note");
    fs::remove_all(folder);
    EXPECT_EQ(r.status, 0) << r.err;
    for (const sim::VirtualCalculator* calc : {&first, &second})
        EXPECT_EQ(calc->Content("", "Note"), kPutContent);
    const std::string out = Lines(r.out);
    EXPECT_EQ(out.rfind("calculator  result  ", 0), 0u) << out;
    for (const std::string& port : {std::string("COM7"), std::string("COM8")})
        EXPECT_NE(out.find("\n" + port + "        ok  "), std::string::npos) << out;
    EXPECT_EQ(backup.status, 0) << backup.out << backup.err;
    EXPECT_TRUE(firstBackedUp && secondBackedUp) << backup.out << backup.err;
}

// Windows has no FUSE: mount and unmount say so, before any port is opened.
TEST_F(WineTool, MountAndUnmountSayTheyAreNotAvailable) {
    const fs::path folder = NewFolder("tethra-mount");
    for (const char* command : {"mount", "unmount"}) {
        const RunResult r = prefix_->Tool({"-p", "COM7", command, "calculator"}, folder);
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(Lines(r.err),
                  "tethra: Mounting the calculator as a folder is not available on Windows; use "
                  "get and put, or the window\n")
            << command;
    }
    fs::remove_all(folder);
}

// The port list is the registry's serial-port map: a port entered there is listed, once even
// when two values name it, and an empty value adds nothing.
TEST_F(WineTool, PortsComeFromTheRegistrysSerialPortMap) {
    const fs::path folder = NewFolder("tethra-ports");
    const std::string key = "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM";
    for (const auto& [value, data] :
         std::vector<std::pair<std::string, std::string>>{{"\\Device\\TethraTest0", kPort},
                                                          {"\\Device\\TethraTest1", kPort},
                                                          {"\\Device\\TethraTest2", ""}}) {
        const RunResult added = RunProgram(
            {kWine, "reg", "add", key, "/v", value, "/t", "REG_SZ", "/d", data, "/f"}, folder);
        ASSERT_EQ(added.status, 0) << added.err;
    }
    const RunResult ports = prefix_->Tool({"ports"}, folder);
    fs::remove_all(folder);
    ASSERT_EQ(ports.status, 0) << ports.err;
    std::vector<std::string> listed;
    std::istringstream lines(Lines(ports.out));
    for (std::string line; std::getline(lines, line);) listed.push_back(line);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), kPort), 1) << ports.out;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), ""), 0) << ports.out;
}

}  // namespace
