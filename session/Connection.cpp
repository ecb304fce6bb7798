/*
 * Turns a plain number into one of the line speeds on offer, and a port choice into the text that
 * stands for it.
 */
#include "session/Connection.h"

namespace kalix::session {

std::optional<LineSpeed> SpeedOf(int bitsPerSecond) {
    for (const LineSpeed speed : kalix::kLineSpeeds)
        if (BitsPerSecond(speed) == bitsPerSecond) return speed;
    return std::nullopt;
}

std::string ShownPort(const PortChoice& port) {
    if (std::holds_alternative<AutoPort>(port)) return "Auto";
    if (std::holds_alternative<NoPort>(port)) return "disconnect";
    return std::get<std::string>(port);
}

}  // namespace kalix::session
