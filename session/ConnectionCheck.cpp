/*
 * Runs the connection check: takes facts from the platform layer, has the check functions word
 * them and gathers the findings in one report. The udev rules are read before the checks on USB
 * devices and ports, which use them. CheckPort then decides for each port whether its line is
 * free, and only a free line is opened by AskLine through a Session. The report is the shared
 * state: Add appends to it, AskLine records the calculator that answered or a cancel, and the loop
 * over the ports reads both to know whether to go on.
 */
#include "session/ConnectionCheck.h"

#include <algorithm>

#include "platform/PortAccess.h"
#include "platform/PortHolder.h"
#include "platform/SerialPortDetails.h"
#include "session/CallbackQueue.h"
#include "session/CheckFindings.h"
#include "session/Seats.h"
#include "session/Session.h"
#include "session/UdevRules.h"

namespace kalix::session {
namespace {

// Good for one Check: the report is moved out at the end. It keeps references to the setup and
// hooks, so both must outlive it.
class Run {
  public:
    Run(const CheckSetup& setup, const CheckHooks& hooks) : setup_(setup), hooks_(hooks) {}

    CheckReport Check() {
        // Only a path counts as named; NoPort is handled like "Auto" here and in PortsToCheck.
        const bool named = std::holds_alternative<std::string>(setup_.port);
        const std::vector<platform::SerialPortDetails> listed = ListedPorts();
        rules_ = ReadUdevRules(setup_.roots.udevRules);
        // First, as it explains a port that is missing.
        CheckUsbDevices(listed);
        Add(check::PortsFound(listed, named));
        const bool modemManager = platform::ProcessRunning("ModemManager", setup_.roots.proc);
        for (const platform::SerialPortDetails& port : PortsToCheck(listed)) {
            // A stop can show up here between two ports, or have been recorded by AskLine for the
            // port before; either way the remaining ports are skipped.
            if (Stopped()) report_.cancelled = true;
            if (report_.cancelled) break;
            const bool free = CheckPort(port, modemManager);
            // "Auto" stops at the first calculator that answers; so does the check.
            if (setup_.probeLine && free && !report_.CalculatorAnswered()) AskLine(port.port);
        }
        if (!setup_.probeLine && setup_.attempt) {
            // Read after the ports are done, so that a problem found on any of them counts as the
            // explanation.
            const bool explained = report_.FirstProblem() != nullptr;
            if (auto line = check::Attempt(*setup_.attempt, explained)) Add(std::move(*line));
        }
        return std::move(report_);
    }

  private:
    void Add(Finding finding) {
        // The hook sees the finding before the move below empties it.
        if (hooks_.found) hooks_.found(finding);
        report_.findings.push_back(std::move(finding));
    }

    bool Stopped() const { return hooks_.stopRequested && hooks_.stopRequested(); }

    // A USB device that brltty claims may have lost its port already: every device plugged in
    // counts, not only those with a port.
    void CheckUsbDevices(const std::vector<platform::SerialPortDetails>& listed) {
        for (const platform::UsbDevice& device : platform::ListUsbDevices(setup_.roots)) {
            if (auto finding = check::WithoutDriver(device)) Add(std::move(*finding));
            const auto port = std::ranges::find_if(listed, [&](const auto& p) {
                return p.usbVendor == device.vendor && p.usbProduct == device.product;
            });
            // A device without a listed port is still checked, with an empty port name.
            if (auto finding = check::Brltty(
                    device, port == listed.end() ? std::string() : port->port, rules_))
                Add(std::move(*finding));
        }
    }

    // The ports "Auto" tries, in its order, with what the system tells of each.
    std::vector<platform::SerialPortDetails> ListedPorts() const {
        // Without a lister the machine's own ports are described; with one, its names are ordered
        // by PortsToProbe and then described one by one.
        if (!setup_.portLister) return platform::DescribeSerialPorts(setup_.roots);
        std::vector<platform::SerialPortDetails> ports;
        for (const std::string& port : PortsToProbe(setup_.portLister()))
            ports.push_back(platform::DescribeSerialPort(port, setup_.roots));
        return ports;
    }

    // A named port is described afresh, so it is checked even when the list lacks it. Otherwise
    // the list is cut down to the ports PortsToProbe picks, in the order it gives.
    std::vector<platform::SerialPortDetails> PortsToCheck(
        const std::vector<platform::SerialPortDetails>& listed) const {
        if (const auto* named = std::get_if<std::string>(&setup_.port))
            return {platform::DescribeSerialPort(*named, setup_.roots)};
        PortList records;
        for (const auto& port : listed)
            records.push_back({port.port, port.description, port.position});
        std::vector<platform::SerialPortDetails> ports;
        for (const std::string& port : PortsToProbe(records)) {
            // The records carry only three fields, so each name is looked up again to get back the
            // full details.
            const auto it = std::ranges::find(listed, port, &platform::SerialPortDetails::port);
            if (it != listed.end()) ports.push_back(*it);
        }
        return ports;
    }

    // Whether the line may be asked: this user may open the port, as far as the system
    // tells, and no other program has it open, whose reads would take the calculator's answers.
    bool CheckPort(const platform::SerialPortDetails& port, bool modemManager) {
        if (auto adapter = check::Adapter(port)) Add(std::move(*adapter));
        const platform::PortAccess access = platform::AccessOf(port.port, setup_.roots);
        const std::optional<Finding> rights = check::Access(port, access);
        // Copied rather than moved, since the verdict is read again for the return value.
        if (rights) Add(*rights);
        // Access has had its say on a missing port; who holds it no longer matters, and the line
        // must not be asked.
        if (access.known && !access.exists) return false;
        const std::optional<platform::PortHolder> holder =
            platform::FindPortHolder(port.port, setup_.roots.proc);
        if (auto held = check::Holder(port.port, holder, access)) Add(std::move(*held));
        if (auto mm = check::ModemManager(port, modemManager, rules_)) Add(std::move(*mm));
        // No access finding counts as permission, as on a system without owners and modes; a
        // finding with any verdict but Ok keeps the line from being asked.
        return (!rights || rights->verdict == Verdict::Ok) && !holder;
    }

    // Opens the port through a session of its own at each speed, the chosen one first, until a
    // calculator answers its version query.
    void AskLine(const std::string& port) {
        // The chosen speed goes first and is left out of the rest, so no speed is tried twice.
        std::vector<LineSpeed> speeds{setup_.speed};
        for (const LineSpeed speed : kLineSpeeds)
            if (speed != setup_.speed) speeds.push_back(speed);
        check::LineAnswers answers;
        // Declared before the session, so it is destroyed after it: the session posts its
        // callbacks into this queue by reference.
        CallbackQueue queue;
        Session session([&queue](std::function<void()> call) { queue.Post(std::move(call)); });
        for (const LineSpeed speed : speeds) {
            if (Stopped()) break;
            if (hooks_.step)
                hooks_.step("Asking " + port + " at " + std::to_string(static_cast<int>(speed)) +
                            " bit/s for the calculator's version");
            // Empty until the callback fills it, which is what the wait below looks for. It is new
            // for each speed, so an earlier outcome cannot end the wait.
            std::optional<Result<ConnectionInfo>> result;
            OperationHandle handle = session.Connect(
                port, speed, [&result](Result<ConnectionInfo> r) { result.emplace(std::move(r)); });
            queue.RunUntil([&] { return result.has_value(); },
                           [&] {
                               // A stop only asks the operation to cancel; the wait still looks
                               // for a result, and the cancelled one then leaves the loop without
                               // counting this speed as silent.
                               if (Stopped()) handle.Cancel();
                           });
            if (result->Ok()) {
                answers.answered = speed;
                answers.version = result->Value().version;
                break;
            }
            const Error& failure = result->Failure();
            if (failure.Kind() == ErrorKind::Cancelled) break;
            // Only silence is a reason to try another speed. Any other failure, such as a busy
            // port, ends the asking and becomes part of the finding.
            if (failure.Kind() != ErrorKind::NoAnswer) {
                answers.failure = failure;
                break;
            }
            answers.silent.push_back(speed);
        }
        // With no answer and no failure, fewer silent speeds than speeds to try means the asking
        // was stopped. Out of four speeds, four silent ones are a full result and give a line
        // finding; two mean a cancel, and no finding is made from the half-done asking.
        if (!answers.answered && !answers.failure && answers.silent.size() < speeds.size()) {
            report_.cancelled = true;
            return;
        }
        if (answers.answered) {
            // Setting the port is what makes CalculatorAnswered true, which keeps Check from
            // asking further lines.
            report_.port = port;
            report_.version = answers.version;
            report_.speed = *answers.answered;
        }
        Add(check::Line(port, answers));
    }

    const CheckSetup& setup_;
    const CheckHooks& hooks_;
    std::vector<UdevRule> rules_;
    CheckReport report_;
};

}  // namespace

const Finding* CheckReport::FirstProblem() const {
    // One pass for each verdict, so severity goes before order: a warning followed by a failure
    // yields the failure. The pointer leads into findings and is good only while that list is
    // unchanged.
    for (const Verdict verdict : {Verdict::Failed, Verdict::Warning}) {
        const auto it = std::ranges::find(findings, verdict, &Finding::verdict);
        if (it != findings.end()) return &*it;
    }
    return nullptr;
}

CheckReport CheckConnection(const CheckSetup& setup, const CheckHooks& hooks) {
    return Run(setup, hooks).Check();
}

const char* TopicName(CheckTopic topic) {
    switch (topic) {
        case CheckTopic::Ports:
            return "ports";
        case CheckTopic::Adapter:
            return "adapter";
        case CheckTopic::Access:
            return "access";
        case CheckTopic::Holder:
            return "holder";
        case CheckTopic::ModemManager:
            return "modemmanager";
        case CheckTopic::Brltty:
            return "brltty";
        case CheckTopic::Line:
            return "line";
    }
    return "";
}

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::Ok:
            return "ok";
        case Verdict::Info:
            return "info";
        case Verdict::Warning:
            return "warning";
        case Verdict::Failed:
            return "failed";
    }
    return "";
}

}  // namespace kalix::session
