#include "session/Seats.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>

#include "backup/FileNames.h"
#include "platform/Files.h"
#include "platform/SerialPortPosition.h"
#include "session/Error.h"
#include "support/Latin1.h"

namespace kalix::session {

namespace {

constexpr const char* kBlank = " \t\r";

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(kBlank);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlank) + 1 - first);
}

}  // namespace

SeatLabels SeatLabels::Read(const std::string& path) {
    // Read whole at once: a FIFO or a device under the name is refused, never waited on.
    const platform::FileSnapshot file = platform::FileSnapshot::Take(path);
    if (!file.Ok()) throw Error(ErrorKind::PcFile, "Cannot read the labels file " + path, false);
    return Parse(file.Bytes(), path);
}

SeatLabels SeatLabels::Parse(const std::string& text, const std::string& source) {
    SeatLabels labels;
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        line = Trimmed(line);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t gap = line.find_first_of(kBlank);
        const std::string where = source + ", line " + std::to_string(number);
        if (gap == std::string::npos)
            Refuse(where + ": " + line + " has no name after it (PORT NAME)");
        const std::string key = line.substr(0, gap);
        if (!labels.names_.emplace(key, Trimmed(line.substr(gap))).second)
            Refuse(where + ": " + key + " is named twice");
    }
    return labels;
}

std::string SeatLabels::LabelOf(const std::string& port, const std::string& position) const {
    for (const std::string& key : {port, position, "/dev/serial/by-path/" + position}) {
        if (key.empty() || key.ends_with('/')) continue;
        if (const auto it = names_.find(key); it != names_.end()) return it->second;
    }
    return position.empty() ? port : position;
}

std::vector<Seat> SeatsOf(const std::vector<std::string>& ports, const SeatLabels& labels,
                          const std::function<std::string(const std::string&)>& position) {
    std::vector<Seat> seats;
    for (const std::string& port : ports) {
        Seat seat{port, labels.LabelOf(port, position(port))};
        for (const Seat& other : seats) {
            if (other.port == port) Refuse("The port " + port + " is given twice");
            if (FolderNameOf(other.label) == FolderNameOf(seat.label))
                Refuse("The calculators on " + other.port + " and " + port + " would both go by " +
                       seat.label);
        }
        seats.push_back(std::move(seat));
    }
    return seats;
}

std::vector<Seat> SeatsOf(const std::vector<std::string>& ports, const SeatLabels& labels) {
    return SeatsOf(ports, labels,
                   [](const std::string& port) { return platform::SerialPortPosition(port); });
}

std::string FolderNameOf(const std::string& label) {
    // A port's path goes by its last parts: "/dev/pts/4" is "pts-4".
    std::string name = label.starts_with("/dev/") ? label.substr(5) : label;
    std::replace(name.begin(), name.end(), '/', '-');
    // Then the one map of names to PC file names, the same on every system, so that a backup
    // made on one opens on the other: no device name (COM9, CON), no character a system
    // refuses, never "." or "..". A label's characters beyond Latin-1 stand as "?" there.
    std::optional<std::string> latin1 = Utf8ToLatin1(name);
    while (!latin1) {
        const std::string beyond = FirstBeyondLatin1(name).value_or(name);
        name.replace(name.find(beyond), beyond.size(), "?");
        latin1 = Utf8ToLatin1(name);
    }
    return backup::FileNameOf(*latin1);
}

}  // namespace kalix::session
