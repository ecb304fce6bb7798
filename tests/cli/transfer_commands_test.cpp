// tethra get, put, rm and mv against the virtual calculator on a real pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "cli/Tool.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "sim/VirtualCalculator.h"
#include "tests/common/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The values run from 1 to 253, so no byte is 0x00, and they repeat after 253 bytes: the first is
// 3 % 253 + 1 = 4, the second 32 + 1 = 33. A block of 1024 bytes is no multiple of 253, so the
// next one starts 12 places further on in the cycle, with 12 and not 4. A block lost, doubled or
// out of place therefore changes the content that a test compares.
std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 29 + 3) % 253 + 1);
    return s;
}

// The entry goes straight into the calculator's memory with Put, past the checks of the tool, so a
// test can set up names that put and mv would refuse.
sim::Entry Object(const std::string& name, const std::string& content) {
    return sim::Entry{name, false, sim::kStringType, content, {}};
}

// Each test gets its own calculator and its own empty PC folder, and runs the tool inside the test
// process through RunTool. Results are read on both sides without the tool: from the calculator
// with Names and Content, from the folder with LocalNames and ReadFile.
class TransferCommands : public ::testing::Test {
  protected:
    TransferCommands() : calc_(Options()) {
        // mkdtemp writes the chosen name over the six X in place, so this must be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/tethra-clixfer-XXXXXX";
        if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
        dir_ = name;
        // The one thing on the calculator when a test begins; the exact listings expected below
        // count on it.
        calc_.Put("", sim::Entry{"GAMES", true, sim::kDirectoryType, {}, {}});
    }
    ~TransferCommands() override { fs::remove_all(dir_); }
    // Static because the constructor calls it to build calc_, before any member exists. Without
    // the seed the calculator's top directory holds only what the tests put there.
    static sim::Options Options() {
        sim::Options o;
        o.seed = false;
        return o;
    }
    // Runs one command line and returns its exit status. The arguments are taken by value because
    // the terminal's path goes in front of them: {"ls"} becomes -p PATH ls. Both streams are
    // emptied first, so out_ and err_ hold the text of the latest run only and must be checked
    // before the next one.
    int Tool(std::vector<std::string> args) {
        args.insert(args.begin(), {"-p", calc_.TerminalPath()});
        out_.str("");
        err_.str("");
        return RunTool(args, out_, err_);
    }
    // Sorted, so that a test need not know in which order the calculator keeps its entries.
    // std::string compares bytes as unsigned: capitals come before small letters, and a Latin-1
    // letter such as 0xC9 after both.
    std::vector<std::string> Names(const std::string& dirPath) const {
        std::vector<std::string> names;
        for (const sim::Entry& e : calc_.List(dirPath)) names.push_back(e.name);
        std::sort(names.begin(), names.end());
        return names;
    }
    // Lists the top of the folder only, with whatever a transfer left there; a partial file that
    // was not removed would show up as an extra name.
    std::vector<std::string> LocalNames() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared first, so it is destroyed last, after the streams and the path.
    sim::VirtualCalculator calc_;
    fs::path dir_;
    std::ostringstream out_, err_;
};

}  // namespace

// Content is compared at each stage: 1500 bytes do not fit in one 1024-byte block, 20 bytes fit in
// the smallest.
TEST_F(TransferCommands, PutIntoADirectoryThenGetIntoAFolderAndAFile) {
    const std::string a = Pattern(1500), b = Pattern(20);
    std::ofstream(dir_ / "alpha", std::ios::binary) << a;
    std::ofstream(dir_ / "beta", std::ios::binary) << b;
    // -d stands between the two files on purpose: it holds for the file before it as well as for
    // the one after it.
    ASSERT_EQ(Tool({"put", (dir_ / "alpha").string(), "-d", "GAMES", (dir_ / "beta").string()}), 0)
        << err_.str();
    EXPECT_EQ(Names("GAMES"), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_TRUE(calc_.Content("GAMES", "alpha") == a);

    const fs::path into = dir_ / "into";
    fs::create_directory(into);
    // With no option, a last argument that is an existing folder is the place to write into, and
    // the file takes the object's name without its directory.
    ASSERT_EQ(Tool({"get", "GAMES/alpha", into.string()}), 0) << err_.str();
    EXPECT_TRUE(ReadFile(into / "alpha") == a);
    ASSERT_EQ(Tool({"get", "GAMES/beta", "-o", (dir_ / "copy").string()}), 0) << err_.str();
    EXPECT_TRUE(ReadFile(dir_ / "copy") == b);
}

// Every case must end with status 1 and leave the PC folder empty. OK is a good object: in
// NODIR/OK only the directory is wrong, and with -o only the PC folder is.
TEST_F(TransferCommands, GetRefusesBeforeFetchingAnything) {
    // As a file name this would point at the parent of the target folder, so the object must be
    // refused by name.
    calc_.Put("", Object("..", "x"));
    calc_.Put("", Object("A'B", "x"));
    calc_.Put("", Object("OK", Pattern(50)));
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"get", "..", dir_.string()}, "tethra: The name .. cannot be the name of a file"},
        {{"get", "A'B", dir_.string()}, "holds a quote"},
        {{"get", "MISSING", dir_.string()}, "tethra: No object MISSING on the calculator"},
        {{"get", "NODIR/OK", dir_.string()}, "tethra: No directory /NODIR on the calculator"},
        {{"get", "GAMES", dir_.string()}, "is a directory"},
        {{"get", "OK", "-o", (dir_ / "no folder" / "x").string()}, "tethra: No folder "},
    };
    // The parent is the shared temporary folder: only a file that was not there may count.
    const bool parentHadX = fs::exists(dir_.parent_path() / "x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        EXPECT_EQ(Tool(c.args), 1);
        EXPECT_NE(err_.str().find(c.error), std::string::npos) << err_.str();
    }
    // The folder named in the last case must not have been created either.
    EXPECT_TRUE(LocalNames().empty());
    EXPECT_EQ(fs::exists(dir_.parent_path() / "x"), parentHadX);
}

// The fetch is cancelled from the calculator's side. What counts is that the file already there
// keeps its content, so the new bytes may not go into it before the copy is complete.
TEST_F(TransferCommands, AFailedTransferExitsOneAndNamesTheObject) {
    calc_.Put("GAMES", Object("Tetris", Pattern(3000)));
    const fs::path target = dir_ / "Tetris";
    std::ofstream(target) << "older content";
    // Set after the object is in place and just before the run that is to meet it.
    calc_.InjectFault(sim::Fault::Cancel);
    EXPECT_EQ(Tool({"get", "GAMES/Tetris", dir_.string()}), 1);
    EXPECT_NE(err_.str().find("Copying GAMES/Tetris from the calculator failed"), std::string::npos)
        << err_.str();
    EXPECT_EQ(ReadFile(target), "older content");
    // One name means that the partial file is gone too.
    EXPECT_EQ(LocalNames(), std::vector<std::string>{"Tetris"});
}

// A good file comes first in each case and the mistake after it. If put checked and sent file by
// file, "fine" would be on the calculator by the time the mistake was found.
TEST_F(TransferCommands, PutChecksItsArgumentsFirst) {
    std::ofstream(dir_ / "it's") << "x";
    std::ofstream(dir_ / "fine") << "fine content";
    // Two bytes, below the 9-byte head; "fine content" has 12 and passes that check.
    std::ofstream(dir_ / "tiny") << "ab";
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"put", (dir_ / "fine").string(), (dir_ / "it's").string()},
         "cannot store under the name it's: A name cannot hold the character '"},
        {{"put", (dir_ / "fine").string(), (dir_ / "absent").string()},
         "tethra: No file " + (dir_ / "absent").string() + " on this computer"},
        {{"put", (dir_ / "fine").string(), "-d", "NODIR"}, "No directory /NODIR"},
        {{"put", (dir_ / "fine").string(), (dir_ / "tiny").string()},
         "The file tiny holds 2 bytes, fewer than the 9-byte head every calculator object"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tool(c.args), 1);
        EXPECT_NE(err_.str().find(c.error), std::string::npos) << err_.str();
    }
    EXPECT_EQ(Names(""), std::vector<std::string>{"GAMES"});  // "fine" was not sent either
}

// put refuses a name the calculator cannot store under and a name in use before anything of a
// file goes: a refused put sends what a listing of its directory sends, no block. --replace stores
// over an object, -n (--name) stores the one file under another name.
TEST_F(TransferCommands, PutRefusesNamesBeforeSendingAndReplacesOnlyWhenAsked) {
    // Two names in use, one by an object and one by a directory, since --replace may store over
    // the first but not over the second.
    calc_.Put("GAMES", Object("Hello", "old hello"));
    calc_.Put("GAMES", sim::Entry{"LEVELS", true, sim::kDirectoryType, {}, {}});
    const fs::path hello = dir_ / "Hello", spaced = dir_ / "my file.txt";
    std::ofstream(hello) << "a new hello";
    std::ofstream(spaced) << "spaced content";
    std::uint64_t sent = calc_.BytesReceived();
    // Gives the bytes received since its last call and starts counting anew: with sent at 300 and
    // the counter at 450 it returns 150 and leaves sent at 450. It has to be called once after
    // each run, or the next figure covers two runs.
    const auto sentSince = [&] {
        const std::uint64_t now = calc_.BytesReceived();
        return now - std::exchange(sent, now);
    };
    // The yardstick for the refused puts: what it costs to look at the directory once, opening the
    // line included.
    ASSERT_EQ(Tool({"ls", "GAMES"}), 0) << err_.str();
    const std::uint64_t listing = sentSince();

    const std::string exists =
        "tethra: GAMES/Hello already exists on the calculator; add --replace to store over it\n";
    // The whole error text is compared here, so nothing may be printed beside it.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } refused[] = {
        {{"put", spaced.string()},
         "tethra: The calculator cannot store under the name my file.txt: A name cannot hold "
         "spaces\n"},
        {{"put", hello.string()}, exists},
        {{"put", spaced.string(), "-n", "Hello"}, exists},
        {{"put", hello.string(), "-n", "2nd"},
         "tethra: The calculator cannot store under the name 2nd: A name cannot start with a "
         "digit\n"},
        {{"put", hello.string(), "--replace", "--name=LEVELS"},
         "tethra: GAMES/LEVELS is a directory on the calculator\n"},
        {{"put", hello.string(), "-n", "LEVELS/Hi"},
         "tethra: The name LEVELS/Hi must be a name, not a path; -d DIR names the directory\n"},
    };
    for (const auto& c : refused) {
        std::vector<std::string> args = c.args;
        // Added to every case, so names are looked up in GAMES, where Hello and LEVELS are.
        args.insert(args.end(), {"-d", "GAMES"});
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_EQ(Tool(args), 1);
        EXPECT_EQ(err_.str(), c.err);
        // A frame that goes again costs a byte or two; a put sends at least a 128-byte block.
        EXPECT_LT(sentSince(), listing + 128);
    }
    // Covers the ls and all refused puts together: a command text with another beginning would
    // mean that a put had gone further than finding its directory.
    for (const std::string& text : calc_.CommandTextsReceived())
        EXPECT_TRUE(text.starts_with("HOME")) << text;
    EXPECT_EQ(Names("GAMES"), (std::vector<std::string>{"Hello", "LEVELS"}));
    EXPECT_EQ(calc_.Content("GAMES", "Hello"), "old hello");

    ASSERT_EQ(Tool({"put", hello.string(), "-d", "GAMES", "--replace"}), 0) << err_.str();
    EXPECT_EQ(calc_.Content("GAMES", "Hello"), "a new hello");
    // Without -d the object goes to the top directory, and the name given with -n spares the file
    // the refusal its own name met above.
    ASSERT_EQ(Tool({"put", spaced.string(), "-n", "Memo"}), 0) << err_.str();
    // The option is given here before the file and with its value as a separate argument. The é is
    // two bytes in UTF-8 and arrives as the single byte 0xE9.
    ASSERT_EQ(Tool({"put", "--name", "Caf\u00E9", hello.string()}), 0) << err_.str();
    EXPECT_EQ(Names(""), (std::vector<std::string>{"Caf\xE9", "GAMES", "Memo"}));
    EXPECT_EQ(calc_.Content("", "Memo"), "spaced content");
    EXPECT_EQ(calc_.Content("", "Caf\xE9"), "a new hello");
}

// The refusals come first and share one set of objects, so that a single look at GAMES shows that
// none of them changed anything.
TEST_F(TransferCommands, RemoveAndRename) {
    calc_.Put("GAMES", Object("One", "1111111111"));
    calc_.Put("GAMES", Object("Two", "2222222222"));
    calc_.Put("GAMES", Object("Three", "3333333333"));
    EXPECT_EQ(Tool({"mv", "GAMES/One", "Two"}), 1);  // would store over Two
    EXPECT_NE(err_.str().find("GAMES/Two already exists"), std::string::npos) << err_.str();
    // Three exists and is named first; it stays only because the missing name is found before the
    // first removal.
    EXPECT_EQ(Tool({"rm", "GAMES/Three", "GAMES/Nothing"}), 1);  // nothing removed
    EXPECT_NE(err_.str().find("No object GAMES/Nothing"), std::string::npos) << err_.str();
    EXPECT_EQ(Tool({"rm", "GAMES/Three", "Nothing"}), 1);  // nor from two directories
    EXPECT_EQ(err_.str(), "tethra: No object Nothing on the calculator\n");
    EXPECT_EQ(Names("GAMES"), (std::vector<std::string>{"One", "Three", "Two"}));

    // The new name is a bare name: the object stays in GAMES.
    ASSERT_EQ(Tool({"mv", "GAMES/One", "Uno"}), 0) << err_.str();
    ASSERT_EQ(Tool({"rm", "GAMES/Three", "GAMES/Two"}), 0) << err_.str();
    EXPECT_EQ(Names("GAMES"), std::vector<std::string>{"Uno"});
    EXPECT_EQ(calc_.Content("GAMES", "Uno"), "1111111111");
}

// Ctrl+C during a transfer cancels it like the dialog's Cancel button: no partial file, an
// earlier file kept, exit status 130 with the object's name.
TEST_F(TransferCommands, InterruptCancelsAGet) {
    // 20000 bytes make 20 blocks of 1024, so that the copy is still going on when the signal
    // comes. SIGINT has to arrive while the tool handles it; under the default action it would end
    // the whole test program.
    calc_.Put("", Object("Big", Pattern(20000)));
    const fs::path target = dir_ / "Big";
    std::ofstream(target) << "older content";
    // Written by this thread and read by the other. It ends the search if the partial file never
    // appears; without it the join below would wait for ever.
    std::atomic<bool> done{false};
    std::thread interrupter([&] {
        // Once the partial file exists the transfer has just started: Ctrl+C then, before the
        // first block, must cancel it too.
        while (!done) {
            for (const auto& e : fs::directory_iterator(dir_)) {
                // rfind with position 0 looks at the start of the name only, so this asks whether
                // the name begins with the prefix.
                if (e.path().filename().string().rfind(platform::ReplacementFile::kPartPrefix, 0) ==
                    0) {
                    platform::Clock::SleepFor(300ms);  // some way into the transfer
                    ::kill(::getpid(), SIGINT);
                    // One signal only: a second could come after the tool has put the default
                    // action back.
                    return;
                }
            }
            std::this_thread::sleep_for(20ms);
        }
    });
    const int status = Tool({"get", "Big", dir_.string()});
    // Must be set before the join, as the other thread may still be looking for the file.
    done = true;
    interrupter.join();
    // 128 plus 2, the number of SIGINT, as shells report it.
    EXPECT_EQ(status, 130);
    EXPECT_NE(err_.str().find("tethra: Copying Big from the calculator was cancelled\n"),
              std::string::npos)
        << err_.str();
    EXPECT_EQ(ReadFile(target), "older content");
    EXPECT_EQ(LocalNames(), std::vector<std::string>{"Big"});
    // The default action is back once the tool has ended.
    struct sigaction now {};
    ::sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// A directory that holds anything goes only with -r; without it nothing at all is deleted.
TEST_F(TransferCommands, RemoveTakesADirectoryWithContentsOnlyWithR) {
    // Contents at two levels: GAMES holds an object and a directory that itself holds One. EMPTY
    // and Notes are things that may go without -r.
    calc_.Put("GAMES", Object("Tetris", "tetris bytes"));
    calc_.Put("GAMES", sim::Entry{"LEVELS", true, sim::kDirectoryType, {}, {}});
    calc_.Put("GAMES/LEVELS", Object("One", "level one"));
    calc_.Put("", sim::Entry{"EMPTY", true, sim::kDirectoryType, {}, {}});
    calc_.Put("", Object("Notes", "some notes"));
    const std::vector<std::string> all = {"EMPTY", "GAMES", "Notes"};

    // Names in two directories are all looked up before the first goes.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"rm", "GAMES"},
                                                 {"rm", "Notes", "EMPTY", "GAMES"},
                                                 {"rm", "GAMES/Tetris", "GAMES"},
                                                 {"rm", "GAMES/LEVELS"}}) {
        // In each case the last argument is the directory that stops the command, and the check of
        // the error text relies on that. Names before it, such as Notes and EMPTY, could be
        // removed on their own and must still be there afterwards.
        SCOPED_TRACE(args.back());
        EXPECT_EQ(Tool(args), 1);
        EXPECT_NE(err_.str().find(args.back() + " is a directory that is not empty; add -r"),
                  std::string::npos)
            << err_.str();
    }
    EXPECT_EQ(Names(""), all);
    EXPECT_EQ(Names("GAMES/LEVELS"), std::vector<std::string>{"One"});
    // The listings show the result; this shows that no deletion was even asked for.
    for (const std::string& text : calc_.CommandTextsReceived())
        EXPECT_EQ(text.find("PURGE"), std::string::npos) << text;

    // The same two names that were refused along with GAMES go through once it is left out: an
    // empty directory needs no -r.
    ASSERT_EQ(Tool({"rm", "Notes", "EMPTY"}), 0) << err_.str();
    EXPECT_EQ(Names(""), std::vector<std::string>{"GAMES"});
    ASSERT_EQ(Tool({"rm", "-r", "GAMES/LEVELS"}), 0) << err_.str();
    EXPECT_EQ(Names("GAMES"), std::vector<std::string>{"Tetris"});
    // The option is accepted after the name as well.
    ASSERT_EQ(Tool({"rm", "GAMES", "-r"}), 0) << err_.str();
    EXPECT_TRUE(Names("").empty());
}

// mv refuses a new name that would lose an object, before anything is sent: the rename text
// purges the old name first, so a name the calculator cannot store under costs the object.
TEST_F(TransferCommands, RenameRefusesNamesThatWouldLoseAnObject) {
    calc_.Put("GAMES", Object("One", "1111111111"));
    calc_.Put("GAMES", Object("Two", "2222222222"));
    // Each name breaks one rule. The long one has 256 characters, one over the limit. The « is
    // within Latin-1 and still not allowed, while the euro sign is beyond it, hence the different
    // texts.
    const struct {
        std::string newName, error;
    } cases[] = {
        {"Two", "tethra: GAMES/Two already exists on the calculator"},
        {"", "tethra: The new name is empty"},
        {"ab\u20AC", "tethra: The new name ab\u20AC holds characters outside Latin-1"},
        {"2nd", "cannot store under the name 2nd: A name cannot start with a digit"},
        {"a b", "cannot store under the name a b: A name cannot hold spaces"},
        {"x.y", "cannot store under the name x.y: A name cannot hold the character ."},
        {"\u00ABp\u00BB", "the name \u00ABp\u00BB: A name cannot hold the character \u00AB"},
        {"it's", "the name it's: A name cannot hold the character '"},
        {std::string(256, 'n'), "A name holds at most 255 characters"},
        {"SUB/New", "must be a name, not a path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newName);
        // The same object is used for every case, so it has to survive each refusal for the next
        // to mean anything.
        EXPECT_EQ(Tool({"mv", "GAMES/One", c.newName}), 1);
        EXPECT_NE(err_.str().find(c.error), std::string::npos) << err_.str();
    }
    EXPECT_EQ(Names("GAMES"), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(calc_.Content("GAMES", "One"), "1111111111");
    for (const std::string& text : calc_.CommandTextsReceived())
        EXPECT_EQ(text.find("PURGE"), std::string::npos) << text;

    // A name within Latin-1 goes to the calculator in its 8-bit characters.
    ASSERT_EQ(Tool({"mv", "GAMES/One", "\u00C9t\u00E9"}), 0) << err_.str();
    // Two comes first because 0xC9 is greater than the byte of any ASCII letter.
    EXPECT_EQ(Names("GAMES"), (std::vector<std::string>{"Two", "\xC9t\xE9"}));
    EXPECT_EQ(calc_.Content("GAMES", "\xC9t\xE9"), "1111111111");
}

// The calculator's names are Latin-1 bytes: tethra shows them in UTF-8, and names typed in
// UTF-8 go to the calculator in Latin-1; a name beyond Latin-1 is refused before anything goes.
TEST_F(TransferCommands, NamesAreLatin1OnTheCalculatorAndUtf8Here) {
    // Set up in the calculator's own bytes, one per letter; the expected output below has the same
    // names in UTF-8.
    calc_.Put("", sim::Entry{"Caf\xE9", true, sim::kDirectoryType, {}, {}});
    calc_.Put("Caf\xE9", Object("\xC9t\xE9", Pattern(40)));
    ASSERT_EQ(Tool({"ls"}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "Caf\u00E9\t0\tdir\nGAMES\t0\tdir\n");
    ASSERT_EQ(Tool({"ls", "Caf\u00E9"}), 0) << err_.str();
    // The object has 40 bytes and is listed without its 9-byte head: 40 - 9 = 31.
    EXPECT_EQ(out_.str(), "\u00C9t\u00E9\t31\tobj\n");

    ASSERT_EQ(Tool({"-v", "get", "Caf\u00E9/\u00C9t\u00E9", dir_.string()}), 0) << err_.str();
    EXPECT_TRUE(ReadFile(dir_ / "\u00C9t\u00E9") == Pattern(40));
    // The progress lines of -v go to the error stream and must be converted to UTF-8 as well, both
    // the object's name and the directory's path.
    EXPECT_NE(err_.str().find("Requesting file \u00C9t\u00E9\n"), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find("Change current dir to \\Caf\u00E9\\\n"), std::string::npos);

    std::ofstream(dir_ / "No\u00EBl") << "a gift for you";
    ASSERT_EQ(Tool({"put", (dir_ / "No\u00EBl").string(), "-d", "Caf\u00E9"}), 0) << err_.str();
    EXPECT_EQ(Names("Caf\xE9"), (std::vector<std::string>{"No\xEBl", "\xC9t\xE9"}));
    ASSERT_EQ(Tool({"rm", "Caf\u00E9/No\u00EBl"}), 0) << err_.str();
    EXPECT_EQ(Names("Caf\xE9"), std::vector<std::string>{"\xC9t\xE9"});

    std::ofstream(dir_ / "ab\u20AC") << "x";
    // The name stands in each place a command takes one: a PC file, an object, a directory, the
    // directory part of a path. In the rm case a good name comes first and must not be removed.
    const std::vector<std::string> refused[] = {
        {"put", (dir_ / "ab\u20AC").string()},
        {"get", "ab\u20AC", dir_.string()},
        {"rm", "Caf\u00E9/\u00C9t\u00E9", "ab\u20AC"},
        {"ls", "ab\u20AC"},
        {"mv", "ab\u20AC", "x"},
        {"get", "ab\u20AC/\u00C9t\u00E9", dir_.string()},
    };
    for (const auto& args : refused) {
        SCOPED_TRACE(args[0]);
        EXPECT_EQ(Tool(args), 1);
        EXPECT_NE(err_.str().find("The name ab\u20AC holds characters outside Latin-1"),
                  std::string::npos)
            << err_.str();
    }
    EXPECT_EQ(Names(""), (std::vector<std::string>{"Caf\xE9", "GAMES"}));
    EXPECT_EQ(Names("Caf\xE9"), std::vector<std::string>{"\xC9t\xE9"});
    // None of the names accepted above contains "ab", so finding it would mean that part of a
    // refused name was sent.
    for (const std::string& text : calc_.CommandTextsReceived())
        EXPECT_EQ(text.find("ab"), std::string::npos) << text;
}

// A failure on the PC's side of a fetch: the file may not grow past 1000 bytes (as on a full
// disk). The receiver's own text goes with the failure, on one line, and the exit is 1.
TEST_F(TransferCommands, AFetchThatCannotWriteItsFileSaysWhy) {
    const std::string name(250, 'L');  // the longest names are fetched too
    // Three times the limit set below, so writing fails partway through the copy.
    calc_.Put("", Object(name, Pattern(3000)));
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the receiver can report, so this has to come before the limit
    // is lowered.
    const auto ignored = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard one stays, as a process without privileges could
    // not raise it again.
    const struct rlimit small = {1000, before.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for the whole test process, so nothing but this run stands between setting
    // it and lifting it; the checks, whose messages may go to a file, come afterwards.
    const int status = Tool({"get", name, dir_.string()});
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, ignored);
    EXPECT_EQ(status, 1);
    const std::string err = err_.str();
    const std::string failed = "tethra: Copying " + name + " from the calculator failed: ";
    EXPECT_EQ(err.rfind(failed, 0), 0u) << err;
    // The search starts behind the fixed part, so the folder's path must stand in the reason given
    // and not just anywhere in the text.
    EXPECT_NE(err.find(dir_.string(), failed.size()), std::string::npos) << err;
    // One newline, and the last character is that newline: the text is exactly one line, even with
    // the receiver's reason in it.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.back(), '\n');
    EXPECT_TRUE(LocalNames().empty());
}
