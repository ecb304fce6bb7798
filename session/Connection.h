#pragma once
// How a front end says which line to use and how fast: instructions are types, not strings.
#include <optional>
#include <string>
#include <variant>

#include "link/Wire.h"

namespace kalix::session {

struct AutoPort {};  // every port, until a calculator answers
struct NoPort {};    // close the line
using PortChoice = std::variant<std::string, AutoPort, NoPort>;  // a port path, or a word

using kalix::LineSpeed;  // link/Wire.h
inline constexpr LineSpeed kDefaultSpeed = kalix::kLineSpeeds.front();
// The speed of a number of bit/s, or nothing for a speed the calculator does not offer.
std::optional<LineSpeed> SpeedOf(int bitsPerSecond);

// "Auto", "disconnect" or the path, as the port list shows a choice.
std::string ShownPort(const PortChoice& port);

// What a connection found.
struct ConnectionInfo {
    std::string port;     // the port that answered; empty when none is open
    std::string version;  // the calculator's version text, UTF-8
};

}  // namespace kalix::session
