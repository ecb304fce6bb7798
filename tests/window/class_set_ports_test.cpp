// The class set's port chooser as data: which ports it lists, under which names, which are
// ticked, and what a typed path does.
#include <gtest/gtest.h>

#include "window/ClassSetPorts.h"

namespace kalix::window {
namespace {

// USB1 stands before USB0 to show that the choices come out ordered by path, and the entry with an
// empty path must not be listed at all. Only USB1 has a position, so the two ports get their
// labels in different ways.
const session::PortList kMachine = {
    {"/dev/ttyUSB1", "FT232R", "pci-0000:00:14.0-usb-0:2:1.0-port0"},
    {"/dev/ttyUSB0", "FT232R", ""},
    {"", "nameless", ""},
};

std::vector<std::string> Paths(const std::vector<PortChoice>& choices) {
    std::vector<std::string> paths;
    for (const PortChoice& c : choices) paths.push_back(c.path);
    return paths;
}

TEST(ClassSetPortsTest, ListsEveryPortThenTheWindowsOwnAndTheLastSetTickingTheLastSet) {
    struct Case {
        const char* name;
        std::vector<std::string> lastSet;
        std::string own;
        std::vector<std::string> paths;
        std::vector<std::string> ticked;
    };
    // Each row checks the order and the ticks together. An own port the machine already lists
    // isn't repeated, and one it lacks follows the machine's ports. In the third case the last set
    // ticks USB1 and pts/4, which comes after the own pts/7; pts/7 stays listed but unticked. An
    // empty own port adds no row.
    for (const Case& c : {
             Case{"first time: the window's own is ticked",
                  {},
                  "/dev/ttyUSB0",
                  {"/dev/ttyUSB0", "/dev/ttyUSB1"},
                  {"/dev/ttyUSB0"}},
             Case{"a typed own port is listed after the machine's",
                  {},
                  "/dev/pts/7",
                  {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/pts/7"},
                  {"/dev/pts/7"}},
             Case{"the last set wins over the own port",
                  {"/dev/ttyUSB1", "/dev/pts/4"},
                  "/dev/pts/7",
                  {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/pts/7", "/dev/pts/4"},
                  {"/dev/ttyUSB1", "/dev/pts/4"}},
             Case{"no line, no last set: nothing ticked",
                  {},
                  "",
                  {"/dev/ttyUSB0", "/dev/ttyUSB1"},
                  {}},
         }) {
        SCOPED_TRACE(c.name);
        const auto choices = ClassSetChoices(kMachine, c.lastSet, c.own, session::SeatLabels());
        EXPECT_EQ(Paths(choices), c.paths);
        EXPECT_EQ(TickedPorts(choices), c.ticked);
    }
}

TEST(ClassSetPortsTest, LabelsAreThePositionOrTheLabelsFilesName) {
    const auto labels = session::SeatLabels::Parse("/dev/ttyUSB0 seat 7\n", "labels");
    // Three choices: the two machine ports with a path, and pts/4 from the last set. USB0 takes
    // its name from the labels, USB1 has none there and falls back to its position, and pts/4 has
    // neither, so its path is shown.
    const auto choices = ClassSetChoices(kMachine, {"/dev/pts/4"}, "", labels);
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[0].label, "seat 7");
    EXPECT_EQ(choices[1].label, "pci-0000:00:14.0-usb-0:2:1.0-port0");
    EXPECT_EQ(choices[2].label, "/dev/pts/4");
}

TEST(ClassSetPortsTest, ATypedPathIsTickedOrAddedOnce) {
    auto choices = ClassSetChoices(kMachine, {}, "", session::SeatLabels());
    // The result is the row's index, or -1 for blank input, which adds nothing.
    EXPECT_EQ(AddTypedPort(choices, "  \t", session::SeatLabels()), -1);
    EXPECT_EQ(choices.size(), 2u);
    // Surrounding blanks are trimmed before comparing, so this finds the existing row 1 and ticks
    // it. The next path is new and becomes row 2; typed again without its newline, it gives row 2
    // once more.
    EXPECT_EQ(AddTypedPort(choices, " /dev/ttyUSB1 ", session::SeatLabels()), 1);
    EXPECT_EQ(AddTypedPort(choices, "/dev/pts/9\n", session::SeatLabels()), 2);
    EXPECT_EQ(AddTypedPort(choices, "/dev/pts/9", session::SeatLabels()), 2);
    EXPECT_EQ(Paths(choices),
              (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/pts/9"}));
    EXPECT_EQ(TickedPorts(choices), (std::vector<std::string>{"/dev/ttyUSB1", "/dev/pts/9"}));
}

}  // namespace
}  // namespace kalix::window
