#pragma once
// The ports a class-set job may reach, as the port chooser lists them: every port of the
// machine, the window's own (a typed path need not be one of the machine's) and those of the
// last set, each with the name its calculator goes by and whether it is ticked.
#include <string>
#include <vector>

#include "session/Seats.h"
#include "session/Vocabulary.h"

namespace kalix::window {

struct PortChoice {
    std::string path;
    std::string label;  // the by-path position or the labels file's name; else the path
    bool ticked = false;
};

// The machine's ports in the order "Auto" tries them, then the window's own and the last set's
// that are not among them. Ticked: the last set; the first time (no last set), the window's own.
std::vector<PortChoice> ClassSetChoices(const session::PortList& machine,
                                        const std::vector<std::string>& lastSet,
                                        const std::string& ownPort,
                                        const session::SeatLabels& labels);

// A path the user typed: ticks its row, or adds it ticked. Blanks around it do not count; an
// empty path changes nothing. Returns the row of the port, or -1 for nothing.
int AddTypedPort(std::vector<PortChoice>& choices, std::string typed,
                 const session::SeatLabels& labels);

// The ticked paths, in the list's order.
std::vector<std::string> TickedPorts(const std::vector<PortChoice>& choices);

// Why the chooser cannot close with these ports ticked; empty when it can.
std::string WhyNotThesePorts(const std::vector<std::string>& ticked);

}  // namespace kalix::window
