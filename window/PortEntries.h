#pragma once
// The port list's words and order, the same in both windows: "Auto" first, the machine's ports
// sorted without regard to case one character after another (COM10 before COM2), "disconnect"
// last.
#include <string>
#include <vector>

#include "session/Session.h"

namespace kalix::window {

inline constexpr char kAutoEntry[] = "Auto";
inline constexpr char kDisconnectEntry[] = "disconnect";

struct PortEntry {
    std::string text;
    session::PortChoice choice;
};

std::vector<PortEntry> PortEntries(const session::PortList& ports);
// What a text of the list or typed into it stands for: the two words in any case, else the
// port of that name.
session::PortChoice PortChoiceOf(const std::string& text);
// "Auto", or "Auto: COM3" once Auto has found the calculator there.
std::string AutoText(const std::string& found);

}  // namespace kalix::window
