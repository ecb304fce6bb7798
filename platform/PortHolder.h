#pragma once
#include <string>

namespace platform {

// The program other than this one that holds the port, as "NAME (process PID)": the one that
// holds its lock, else one that has it open; empty when none can be found (another user's
// process, or a system that does not say).
std::string PortHolders(const std::string& path);

// Whether a process holds the lock of the port that SerialPort::Open takes.
bool PortLockHeld(const std::string& path);

}  // namespace platform
