#pragma once
// "Why no calculator?": the checks between this computer and a calculator's XModem server, in
// the order a connection needs them: the serial ports, the adapter behind each, the right to
// open it, other programs that hold or take it, then the line itself at each speed. Each finding
// says what was found and, where it stands in the way, what to do about it. Both front ends run
// it (tethra doctor, the window's Check Connection) and word the report themselves.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/SystemRoots.h"
#include "session/Connection.h"
#include "session/Error.h"
#include "session/Vocabulary.h"

namespace kalix::session {

enum class CheckTopic { Ports, Adapter, Access, Holder, ModemManager, Brltty, Line };
enum class Verdict { Ok, Info, Warning, Failed };

struct Finding {
    CheckTopic topic = CheckTopic::Ports;
    Verdict verdict = Verdict::Info;
    std::string port;  // the port it is about; empty for the machine
    std::string text;  // what was found: one sentence, UTF-8
    std::string fix;   // what to do about it; empty when nothing needs doing
};

struct CheckReport {
    std::vector<Finding> findings;
    // The calculator that answered the version query; `port` is empty when none did.
    std::string port;
    std::string version;
    LineSpeed speed = kDefaultSpeed;
    bool cancelled = false;

    bool CalculatorAnswered() const { return !port.empty(); }
    // What to show first: the first failure, else the first warning; null when nothing is wrong.
    const Finding* FirstProblem() const;
};

// A connection attempt that has just failed, for a check that does not ask the line itself.
struct FailedAttempt {
    PortChoice port;
    LineSpeed speed = kDefaultSpeed;
    Error error;
};

struct CheckSetup {
    PortChoice port = AutoPort{};     // a path: that port alone; Auto: every port "Auto" tries
    LineSpeed speed = kDefaultSpeed;  // asked first; the other speeds follow
    // Where "Auto" finds port names, as Session::SetPortLister; by default the machine's ports.
    PortLister portLister;
    // Whether to open each port and ask for the calculator's version at each speed (up to about
    // 5 s a speed where nothing answers). Without it the check reads only what the machine
    // tells and leaves the line free; `attempt` then stands for what the line did.
    bool probeLine = true;
    std::optional<FailedAttempt> attempt;
    platform::SystemRoots roots;
};

struct CheckHooks {
    std::function<void(const Finding&)> found;           // each finding as it is made
    std::function<void(const std::string& doing)> step;  // "Asking /dev/ttyUSB0 at 9600 bit/s..."
    std::function<bool()> stopRequested;  // polled while the line is asked; true ends the check
};

// Runs every check on the caller's thread and returns the report; raises nothing. A check
// stopped through its hooks returns what it found so far, marked cancelled.
CheckReport CheckConnection(const CheckSetup& setup, const CheckHooks& hooks = {});

// The topic's name for scripts: "ports", "adapter", "access", "holder", "modemmanager",
// "brltty", "line"; the verdict's: "ok", "info", "warning", "failed".
const char* TopicName(CheckTopic topic);
const char* VerdictName(Verdict verdict);

}  // namespace kalix::session
