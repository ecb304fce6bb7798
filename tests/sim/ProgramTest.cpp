// The tethra-sim program: its terminal's path first, then serving until terminated.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>

#include "sim/VirtualCalculator.h"
#include "tests/sim/PcDriver.h"

// Runs the simulator as a separate process and judges it from outside, by its standard output, its
// exit status and its answers on the terminals it names. Start spawns it with a pipe as its
// output, Line reads what it prints, a PcDriver talks over the printed path, and Finish collects
// the exit status. Finish waits without a time limit, so a run that serves must first be ended by
// a signal or a dropped line.
extern char** environ;

namespace {

using namespace simtest;

struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;
};

// Takes the arguments by value because the program's path goes in front of them and argv points
// into the strings' own buffers, which must last until posix_spawn returns.
Child Start(std::vector<std::string> args) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child before the program starts: its standard output becomes the
    // pipe's write end, and the read end, which belongs to the parent, is closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    args.insert(args.begin(), TETHRA_SIM_PROGRAM);
    std::vector<char*> argv;
    // The pointers are taken after the insert, which may move the strings and leave earlier
    // pointers dangling.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Child run;
    if (posix_spawn(&run.pid, TETHRA_SIM_PROGRAM, &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("spawn");
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // The parent's copy of the write end is closed by now, so the child's exit brings end of file
    // here; with it open, Line would block once the child had gone.
    run.out = ::fdopen(pipeFds[0], "r");
    return run;
}

// Gives the exit code, or -1 if a signal killed the child. A 0 after SIGTERM therefore shows that
// the program caught the signal and exited by itself.
int Finish(Child& run) {
    int status = 0;
    ::waitpid(run.pid, &status, 0);
    ::fclose(run.out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeps the newline, so a blank line comes back as "\n" and an empty string means end of file.
std::string Line(FILE* f) {
    char buffer[4096] = {};
    return std::fgets(buffer, sizeof buffer, f) ? std::string(buffer) : std::string();
}

TEST(TethraSimProgram, PrintsItsTerminalThenServesUntilTerminated) {
    Child run = Start({"--empty", "--rate", "9600", "--start", "crc"});
    std::string path = Line(run.out);
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(path.back(), '\n');
    // The path must lose its newline before it can be opened, and pop_back needs a string that is
    // not empty, hence the ASSERTs first.
    path.pop_back();
    EXPECT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    {
        PcDriver pc(path);
        EXPECT_EQ(pc.Exchange('V'), sim::Options{}.version);
        pc.Command('P', "Obj");
        EXPECT_EQ(pc.Read(1), "C") << "--start crc";
        EXPECT_EQ(pc.Exchange('L'), "") << "--empty";
    }
    ::kill(run.pid, SIGTERM);
    EXPECT_EQ(Finish(run), 0);
}

TEST(TethraSimProgram, HelpAndBadOptions) {
    Child help = Start({"--help"});
    std::string text;
    // Reads to end of file before Finish, since a child blocked on a full pipe would never exit.
    for (std::string l; !(l = Line(help.out)).empty();) text += l;
    EXPECT_EQ(Finish(help), 0);
    for (const char* word :
         {"--rate",         "--start",   "--fault",       "--empty",       "nak-frame",
          "bad-checksum",   "silence",   "noise",         "corrupt-block", "lose-ack",
          "cancel",         "nibble",    "endless-reply", "ff-bursts",     "stray-byte",
          "lose-pc-ack",    "stray-eot", "stray-can",     "line-drop",     "--large-folder",
          "--chatter",      "--count",   "offline",       "@calc=",        "--noise",
          "endless-blocks", "stay-home", "name-twice",    "escape-texts"})
        EXPECT_NE(text.find(word), std::string::npos) << word;

    // The element type is deduced from the first entry alone, so that one is spelled out as a
    // vector. Two of the entries name a calculator beyond the count: 2 without --count, and 3 with
    // a count of 2.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--rate", "fast"},
                                         {"--start", "xyz"},
                                         {"--fault", "gremlins"},
                                         {"--large-folder", "0"},
                                         {"--large-folder", "4096"},
                                         {"--count", "0"},
                                         {"--count", "65"},
                                         {"--fault", "silence@calc=2"},
                                         {"--count", "2", "--fault", "offline@calc=3"},
                                         {"--fault", "silence@calc=x"},
                                         {"--noise", "0"},
                                         {"--noise", "1"},
                                         {"--noise", "often"},
                                         {"--noise", "1e-4,"},
                                         {"--noise", "1e-4,seven"},
                                         {"--noise", "1e-4,-7"},
                                         {"--bogus"}}) {
        Child run = Start(bad);
        // Were a bad option accepted, the terminal's path would show up here.
        EXPECT_EQ(Line(run.out), "") << bad[0];
        EXPECT_EQ(Finish(run), 2) << bad[0];
    }
}

TEST(TethraSimProgram, FaultOptionIsInjected) {
    Child run = Start({"--empty", "--fault", "silence:1"});
    std::string path = Line(run.out);
    path.pop_back();
    {
        PcDriver pc(path);
        pc.Letter('V');
        // The fault is used up by the first V, which gets no answer within 600 ms; the second V is
        // answered as usual.
        EXPECT_EQ(pc.Read(1, 600ms), "");
        EXPECT_EQ(pc.Exchange('V'), sim::Options{}.version);
    }
    ::kill(run.pid, SIGINT);
    EXPECT_EQ(Finish(run), 0);
}

// A class set: each calculator on its own terminal with its own tree, a fault for one of them.
TEST(TethraSimProgram, CountServesIndependentCalculatorsAndAFaultTargetsOne) {
    Child run = Start({"--empty", "--count", "3", "--fault", "offline@calc=2"});
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        std::string path = Line(run.out);
        ASSERT_FALSE(path.empty());
        path.pop_back();
        EXPECT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
        // Counted before the path is added, so a repeated path gives 1.
        EXPECT_EQ(std::ranges::count(paths, path), 0) << path << " twice";
        paths.push_back(path);
    }
    {
        // The paths are used in the order printed, so the second one has to be the calculator that
        // @calc=2 names.
        PcDriver first(paths[0]), second(paths[1]), third(paths[2]);
        first.Command('E', "'MINE' CRDIR");
        EXPECT_NE(first.Exchange('L').find("MINE"), std::string::npos);
        EXPECT_EQ(third.Exchange('L'), "") << "a tree of its own";
        second.Letter('V');
        EXPECT_EQ(second.Read(1, 600ms), "") << "offline@calc=2";
        EXPECT_EQ(third.Exchange('V'), sim::Options{}.version);
    }
    ::kill(run.pid, SIGTERM);
    EXPECT_EQ(Finish(run), 0);
}

// After a dropped line nothing is left to serve: the program ends by itself.
TEST(TethraSimProgram, EndsAfterALineDrop) {
    Child run = Start({"--empty", "--fault", "line-drop"});
    std::string path = Line(run.out);
    path.pop_back();
    PcDriver pc(path);
    pc.Command('P', "Obj");
    EXPECT_EQ(pc.Read(1), std::string(1, NAK));
    std::string data(1024, 'd');
    pc.Write(std::string{STX, 1, static_cast<char>(254)} + data + static_cast<char>(Sum8(data)));
    EXPECT_TRUE(pc.Fails());
    // No signal is sent here: Finish returns only because the program stops by itself, while the
    // driver still exists.
    EXPECT_EQ(Finish(run), 0);
}

}  // namespace
