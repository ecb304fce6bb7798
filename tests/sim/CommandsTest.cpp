// The command letters that answer with a frame or carry a command text, over a real
// pseudo-terminal.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <set>

#include "sim/VirtualCalculator.h"
#include "tests/sim/PcDriver.h"

namespace {

using namespace simtest;

sim::Options Empty() {
    sim::Options o;
    o.seed = false;
    return o;
}

sim::Entry Object(std::string name, unsigned type, std::string content) {
    return sim::Entry{std::move(name), false, type, std::move(content), {}};
}

sim::Entry Dir(std::string name, std::vector<sim::Entry> children = {}) {
    return sim::Entry{std::move(name), true, sim::kDirectoryType, {}, std::move(children)};
}

std::vector<std::string> Names(const std::vector<sim::Entry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
}

TEST(VirtualCalculatorCommands, VersionIsOneFrameAndNothingMore) {
    sim::Options o = Empty();
    o.version = "AB";
    sim::VirtualCalculator calc(o);
    PcDriver pc(calc.TerminalPath());
    pc.Letter('V');
    EXPECT_EQ(pc.ReadFrameBytes(), std::string("\x00\x02"
                                               "AB"
                                               "\x83",
                                               5));
    pc.Write(std::string(1, ACK));
    EXPECT_EQ(pc.Read(1, 500ms), "");
}

TEST(VirtualCalculatorCommands, ListingRecordsFollowTheLayout) {
    sim::VirtualCalculator calc(Empty());
    PcDriver pc(calc.TerminalPath());
    EXPECT_EQ(pc.Exchange('L'), "") << "an empty HOME lists nothing";

    std::string big(1000, 'x');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    calc.Put("", Object("Big", 0x2A2C, big));
    calc.Put("", Object("P", sim::kProgramType, "123456789"));
    calc.Put("", Dir("Dir"));

    const std::uint16_t bigCrc = CrcKermit(big);
    // Newest first; 1000 bytes are listed as 991 bytes = 1982 = 0x7BE nibbles; 9 bytes as 0.
    const std::string expected = std::string(
                                     "\x03"
                                     "Dir"
                                     "\x96\x2A"
                                     "\x00\x00\x00"
                                     "\x00\x00",
                                     11) +
                                 std::string(
                                     "\x01"
                                     "P"
                                     "\x9D\x2D"
                                     "\x00\x00\x00"
                                     "\x89\x21",
                                     9) +
                                 std::string(
                                     "\x03"
                                     "Big"
                                     "\x2C\x2A"
                                     "\xBE\x07\x00",
                                     9) +
                                 static_cast<char>(bigCrc & 0xFF) + static_cast<char>(bigCrc >> 8);
    EXPECT_EQ(pc.Exchange('L'), expected);
}

TEST(VirtualCalculatorCommands, ListingIsOfTheCurrentDirectory) {
    sim::VirtualCalculator calc;  // the demo tree
    PcDriver pc(calc.TerminalPath());
    pc.Command('E', "HOME  GAMES CHESS ");
    const std::string records = pc.Exchange('L');
    std::vector<std::string> names;
    for (std::size_t at = 0; at < records.size(); at += 8 + static_cast<unsigned char>(records[at]))
        names.push_back(records.substr(at + 1, static_cast<unsigned char>(records[at])));
    EXPECT_EQ(names, Names(calc.List("GAMES/CHESS")));
    EXPECT_FALSE(names.empty());
}

TEST(VirtualCalculatorCommands, FreeMemoryShrinksAsObjectsArrive) {
    sim::VirtualCalculator calc(Empty());
    PcDriver pc(calc.TerminalPath());
    const std::string before = pc.Exchange('M');
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.find_first_not_of("0123456789"), std::string::npos) << before;
    calc.Put("", Object("Big", sim::kCodeType, std::string(5000, 'z')));
    const std::string after = pc.Exchange('M');
    EXPECT_LE(std::stol(after), std::stol(before) - 5000);
}

TEST(VirtualCalculatorCommands, CommandTextsChangeTheTree) {
    sim::VirtualCalculator calc(Empty());
    calc.Put("", Dir("GAMES", {Dir("CHESS", {Object("Board", sim::kStringType, "rnbqkbnr")})}));
    calc.Put("", Dir("Full", {Object("A", sim::kRealType, "12345678901")}));
    calc.Put("", Object("Old", sim::kProgramType, "program bytes"));
    calc.Put("", Object("Other", sim::kStringType, "overwritten"));
    calc.Put("", Object("Keep", sim::kStringType, "kept bytes"));
    PcDriver pc(calc.TerminalPath());

    struct Case {
        std::string text, currentAfter;
    };
    const Case changes[] = {
        {"HOME  GAMES CHESS ", "GAMES/CHESS"},
        {"HOME  ", ""},
        {"HOME  GAMES NoSuch CHESS ", "GAMES"},       // the walk ends at the missing name
        {"HOME  GAMES CHESS Board ", "GAMES/CHESS"},  // an object is no directory
        {"HOME  ", ""},
    };
    for (const Case& c : changes) {
        pc.Command('E', c.text);
        // The calculator has carried the text out by the time it is idle again.
        pc.Exchange('V');
        EXPECT_EQ(calc.CurrentDirectory(), c.currentAfter) << c.text;
    }

    const std::string edits[] = {
        "'Full' IFERR PURGE THEN PGDIR END",  // a directory with its contents
        "'Missing' IFERR PURGE THEN PGDIR END",
        "'Old' DUP RCL SWAP PURGE'New' STO",
        "'Keep' DUP RCL SWAP PURGE'Other' STO",  // onto an existing object
        "'New' MEM DROP DUP RCL SWAP DUP PURGE SWAP # 100002h LIBEVAL 26 + # 100003h LIBEVAL "
        "NEWOB SWAP STO",
        "1 2 + DROP",  // not one of ours: recorded, nothing done
    };
    for (const std::string& text : edits) pc.Command('E', text);
    pc.Exchange('V');

    // The rename and the clean-up store anew, so "New" ends up in front; "Other" was stored
    // over where it stood.
    EXPECT_EQ(Names(calc.List("")), (std::vector<std::string>{"New", "Other", "GAMES"}));
    EXPECT_EQ(calc.Content("", "New"), "program bytes");
    EXPECT_EQ(calc.Content("", "Other"), "kept bytes");
    EXPECT_EQ(calc.List("")[0].typeCode, sim::kProgramType);

    std::vector<std::string> all;
    for (const Case& c : changes) all.push_back(c.text);
    for (const std::string& t : edits) all.push_back(t);
    EXPECT_EQ(calc.CommandTextsReceived(), all);
}

TEST(VirtualCalculatorCommands, DeleteAndRenameActInTheCurrentDirectory) {
    sim::VirtualCalculator calc(Empty());
    calc.Put("", Object("X", sim::kStringType, "home x...."));
    calc.Put("", Dir("D", {Object("X", sim::kStringType, "inner x...."),
                           Object("Y", sim::kStringType, "y")}));
    PcDriver pc(calc.TerminalPath());
    pc.Command('E', "HOME  D ");
    pc.Command('E', "'X' IFERR PURGE THEN PGDIR END");
    pc.Command('E', "'Y' DUP RCL SWAP PURGE'Z' STO");
    pc.Exchange('V');
    EXPECT_EQ(Names(calc.List("D")), std::vector<std::string>{"Z"});
    EXPECT_EQ(calc.Content("", "X"), "home x....");
}

// The rename text purges the old name before it stores the new one: a new name the calculator
// cannot store under costs the object.
TEST(VirtualCalculatorCommands, ARenameToANameThatCannotBeStoredLosesTheObject) {
    sim::VirtualCalculator calc(Empty());
    calc.Put("", Object("Prog", sim::kProgramType, "program bytes"));
    calc.Put("", Object("Next", sim::kStringType, "next bytes"));
    PcDriver pc(calc.TerminalPath());
    pc.Command('E', "'Prog' DUP RCL SWAP PURGE'2nd' STO");
    pc.Exchange('V');
    EXPECT_EQ(Names(calc.List("")), std::vector<std::string>{"Next"});
    const std::string records = pc.Exchange('L');
    EXPECT_EQ(records.substr(0, 5), "\x04Next") << "listed without it";
    EXPECT_EQ(records.size(), 12u);
}

TEST(VirtualCalculatorCommands, OnlyALetterAfterAQuietLineIsACommand) {
    sim::VirtualCalculator calc(Empty());
    PcDriver pc(calc.TerminalPath());
    Clock::SleepFor(250ms);
    pc.Write("xV");  // a letter in the middle of traffic, as inside a frame sent again
    EXPECT_EQ(pc.Read(1, 700ms), "");
    EXPECT_FALSE(pc.Exchange('V').empty());
}

// The PC drains before every letter, but the calculator's side may read its closing byte and
// its next letter at once (late on a loaded machine): written here as one, they must still serve.
TEST(VirtualCalculatorCommands, ALetterRightAfterAnExchangeThatEndedIsACommand) {
    struct Case {
        const char* what;
        char letter;
        std::string argument;  // a frame the PC sends; none: a reply the PC acknowledges
    };
    for (const Case& c :
         {Case{"version", 'V', {}}, Case{"listing", 'L', {}}, Case{"command text", 'E', "HOME"}}) {
        SCOPED_TRACE(c.what);
        sim::Options o = Empty();
        o.version = "AB";
        sim::VirtualCalculator calc(o);
        PcDriver pc(calc.TerminalPath());
        pc.Letter(c.letter);
        if (c.argument.empty()) {
            const std::string reply = pc.ReadFrameBytes();
            ASSERT_GE(reply.size(), 3u);
            pc.Write(std::string{ACK, 'V'});
        } else {
            pc.Write(Frame(c.argument) + 'V');
            ASSERT_EQ(pc.Read(1), std::string(1, ACK));
        }
        EXPECT_EQ(pc.ReadReply(), "AB");
    }
}

TEST(VirtualCalculatorCommands, OfflineIgnoresEverythingUntilBackOnline) {
    sim::VirtualCalculator calc(Empty());
    PcDriver pc(calc.TerminalPath());
    calc.SetOnline(false);
    pc.Letter('V');
    EXPECT_EQ(pc.Read(1, 700ms), "");
    calc.SetOnline(true);
    EXPECT_EQ(pc.Exchange('V'), sim::Options{}.version);
}

TEST(VirtualCalculatorCommands, TheLineSurvivesThePcClosingAndReopeningIt) {
    sim::VirtualCalculator calc(Empty());
    {
        PcDriver pc(calc.TerminalPath());
        EXPECT_FALSE(pc.Exchange('V').empty());
    }
    PcDriver again(calc.TerminalPath());
    EXPECT_FALSE(again.Exchange('V').empty());
}

TEST(VirtualCalculatorCommands, AnOrdinaryUserCanReopenTheLineAfterAnExclusiveOpen) {
    sim::VirtualCalculator calc(Empty());
    const std::string path = calc.TerminalPath();
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    // The PC's serial line opens exclusively. Root passes that mark anyway, so the child
    // drops to an ordinary user when it can.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 &&
            (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0))
            ::_exit(3);
        int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0 || ::ioctl(fd, TIOCEXCL) != 0) ::_exit(2);
        ::close(fd);
        // The virtual calculator lifts the mark once it has seen the close: the reopen waits for
        // that, up to 20 s.
        for (int wait = 0;
             (fd = ::open(path.c_str(), O_RDWR | O_NOCTTY)) < 0 && errno == EBUSY && wait < 2000;
             ++wait)
            ::usleep(10000);
        ::_exit(fd < 0 ? 1 : 0);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the reopen failed (EBUSY), 2, 3: set-up failed";
}

TEST(VirtualCalculatorCommands, SeedTreeHasNestedDirectoriesAndEveryKind) {
    sim::VirtualCalculator calc;
    std::set<unsigned> types;
    for (const auto& e : calc.List("")) types.insert(e.typeCode);
    for (const auto& e : calc.List("GAMES")) types.insert(e.typeCode);
    EXPECT_TRUE(types.count(sim::kDirectoryType) && types.count(sim::kProgramType) &&
                types.count(sim::kCodeType) && types.count(sim::kStringType));
    EXPECT_FALSE(calc.List("GAMES/CHESS/Openings").empty());
    std::size_t largest = 0;
    for (const auto& e : calc.List("")) largest = std::max(largest, e.content.size());
    EXPECT_GT(largest, 2048u);
}

}  // namespace
