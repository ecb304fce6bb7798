#pragma once
// Port lists for tests, made from paths: a virtual calculator's terminal, a missing device.
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "link/Line.h"

namespace tests {

inline std::vector<kalix::TPortRecord> PortsAt(std::initializer_list<std::string> paths) {
    std::vector<kalix::TPortRecord> ports;
    for (const std::string& path : paths) ports.push_back({path, "", ""});
    return ports;
}

// One record for each line of the text.
inline std::vector<kalix::TPortRecord> PortsOfLines(const std::string& lines) {
    std::vector<kalix::TPortRecord> ports;
    std::istringstream in(lines);
    for (std::string path; std::getline(in, path);) ports.push_back({path, "", ""});
    return ports;
}

}  // namespace tests
