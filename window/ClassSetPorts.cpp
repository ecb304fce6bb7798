/*
 * Builds the list of ports that a class set can run on and reads the user's picks from it.
 * ClassSetChoices makes the list, AddTypedPort extends or ticks it, and TickedPorts yields the
 * paths that WhyNotThesePorts judges. Rows are matched by exact path.
 */
#include "window/ClassSetPorts.h"

#include <algorithm>
#include <cctype>

namespace kalix::window {
namespace {

int RowOf(const std::vector<PortChoice>& choices, const std::string& path) {
    const auto it = std::ranges::find(choices, path, &PortChoice::path);
    return it == choices.end() ? -1 : static_cast<int>(it - choices.begin());
}

bool Contains(const std::vector<std::string>& paths, const std::string& path) {
    return std::ranges::find(paths, path) != paths.end();
}

}  // namespace

std::vector<PortChoice> ClassSetChoices(const session::PortList& machine,
                                        const std::vector<std::string>& lastSet,
                                        const std::string& ownPort,
                                        const session::SeatLabels& labels) {
    const std::vector<std::string> probed = session::PortsToProbe(machine);
    std::vector<PortChoice> choices;
    for (const std::string& path : probed) {
        // Used without a test for the end, so PortsToProbe must return only paths that the
        // machine's list holds.
        const auto record = std::ranges::find(machine, path, &session::PortRecord::path);
        choices.push_back({path, labels.LabelOf(path, record->position), false});
    }
    std::vector<std::string> extra;
    if (!ownPort.empty()) extra.push_back(ownPort);
    extra.insert(extra.end(), lastSet.begin(), lastSet.end());
    // Ports not probed now follow in order, each once: COM3 probed, COM5 as own port and a last
    // set of COM3 and COM6 give COM3, COM5, COM6.
    for (const std::string& path : extra)
        if (!path.empty() && RowOf(choices, path) < 0)
            choices.push_back({path, labels.LabelOf(path, ""), false});
    // The own port is ticked only when there is no last set; in that example COM3 and COM6 are
    // ticked and COM5 is not.
    const std::vector<std::string> ticked =
        lastSet.empty() && !ownPort.empty() ? std::vector<std::string>{ownPort} : lastSet;
    for (PortChoice& choice : choices) choice.ticked = Contains(ticked, choice.path);
    return choices;
}

// Returns the row now ticked, or -1 when the text is blank.
int AddTypedPort(std::vector<PortChoice>& choices, std::string typed,
                 const session::SeatLabels& labels) {
    // Taken as unsigned char because isspace is undefined for negative values.
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!typed.empty() && blank(typed.back())) typed.pop_back();
    typed.erase(typed.begin(), std::ranges::find_if_not(typed, blank));
    if (typed.empty()) return -1;
    int row = RowOf(choices, typed);
    // A port already listed is only ticked, and gets no second row.
    if (row < 0) {
        row = static_cast<int>(choices.size());
        choices.push_back({typed, labels.LabelOf(typed, ""), false});
    }
    choices[static_cast<std::size_t>(row)].ticked = true;
    return row;
}

std::vector<std::string> TickedPorts(const std::vector<PortChoice>& choices) {
    std::vector<std::string> ticked;
    for (const PortChoice& choice : choices)
        if (choice.ticked) ticked.push_back(choice.path);
    return ticked;
}

std::string WhyNotThesePorts(const std::vector<std::string>& ticked) {
    // An empty text means that the choice will do.
    return ticked.empty() ? "Tick at least one port." : "";
}

}  // namespace kalix::window
