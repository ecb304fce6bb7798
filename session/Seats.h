#pragma once
// The calculators of a class set, each on its own line, and the names they go by: the name
// of the adapter's USB position where the system has one (it survives a replug, when the port
// number may change), else the port; a labels file maps either to a name such as "seat 7".
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kalix::session {

class SeatLabels {
  public:
    SeatLabels() = default;
    // One "PORT NAME" or "POSITION NAME" a line (the name is the rest of the line); blank lines
    // and lines starting with '#' do not count. Raises Error: PcFile for a file that cannot be
    // read, Refused for a line without a name or a port named twice.
    static SeatLabels Read(const std::string& path);
    static SeatLabels Parse(const std::string& text, const std::string& source);

    // What the calculator on `port` at `position` ("" for none) is called.
    std::string LabelOf(const std::string& port, const std::string& position) const;

  private:
    std::map<std::string, std::string> names_;
};

// One calculator of the set: the line to open and the name to show it under.
struct Seat {
    std::string port;
    std::string label;
};

// The seats of these ports, in their order. Raises Error (Refused) when two would go by one
// name, whose output and folders would mix, or a port is given twice.
std::vector<Seat> SeatsOf(const std::vector<std::string>& ports, const SeatLabels& labels,
                          const std::function<std::string(const std::string&)>& position);
std::vector<Seat> SeatsOf(const std::vector<std::string>& ports, const SeatLabels& labels);

// The folder a calculator's files go to below the destination: its label as a PC file name
// that every supported system can make (backup/FileNames), the same on each.
std::string FolderNameOf(const std::string& label);

}  // namespace kalix::session
