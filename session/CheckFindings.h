#pragma once
// The findings of the connection check from the facts the machine gave: each function words one
// check, so that every state of a machine can be tried without that machine.
#include <optional>
#include <string>
#include <vector>

#include "platform/PortAccess.h"
#include "platform/PortHolder.h"
#include "platform/SerialPortDetails.h"
#include "session/ConnectionCheck.h"
#include "session/UdevRules.h"

namespace kalix::session::check {

// The example rule the package ships, beside the program's other documents.
inline constexpr char kModemManagerRuleExample[] =
    "/usr/share/doc/tethrakit/70-tethrakit-modemmanager.rules";

// `named`: the user named a port, so an empty list is no failure.
Finding PortsFound(const std::vector<platform::SerialPortDetails>& ports, bool named);
// What the system tells of the adapter; none for a port it tells nothing of.
std::optional<Finding> Adapter(const platform::SerialPortDetails& port);
// None where the system has no owners and modes (Windows).
std::optional<Finding> Access(const platform::SerialPortDetails& port,
                              const platform::PortAccess& access);
// None where the system does not say who has a port open.
std::optional<Finding> Holder(const std::string& port,
                              const std::optional<platform::PortHolder>& holder,
                              const platform::PortAccess& access);
// For a USB adapter while ModemManager runs; none otherwise.
std::optional<Finding> ModemManager(const platform::SerialPortDetails& port, bool running,
                                    const std::vector<UdevRule>& rules);
// For a USB serial adapter that is plugged in without a driver; none for any other device.
std::optional<Finding> WithoutDriver(const platform::UsbDevice& device);
// For a USB device that brltty's rules claim; `port` is the serial port it has, empty for none.
std::optional<Finding> Brltty(const platform::UsbDevice& device, const std::string& port,
                              const std::vector<UdevRule>& rules);

// What asking the line found: the speeds tried in order, each without an answer, until the one
// that answered or the failure that ended the asking.
struct LineAnswers {
    std::vector<LineSpeed> silent;
    std::optional<LineSpeed> answered;
    std::string version;
    std::optional<Error> failure;
};
Finding Line(const std::string& port, const LineAnswers& answers);
// The line finding of a failed attempt the check did not repeat; none when an earlier finding
// already explains it.
std::optional<Finding> Attempt(const FailedAttempt& attempt, bool explained);

}  // namespace kalix::session::check
