/*
 * Turns what was learned about a serial port and the calculator behind it into findings: a verdict
 * with a sentence for the user and, where something can be done, advice. The functions work from
 * their arguments and keep no state between calls; those that return an optional give nullopt when
 * there is nothing worth saying. Some texts lean on their neighbours: the one for no ports points
 * to what follows, and the advice for a busy port to a holder named above, so the order in which
 * findings are shown matters.
 */
#include "session/CheckFindings.h"

#include <filesystem>
#include <set>

namespace kalix::session::check {
namespace {

// The group that owns serial ports on Debian and its relatives.
constexpr char kSerialGroup[] = "dialout";

std::string Usb(const platform::SerialPortDetails& port) {
    return port.usbVendor + ":" + port.usbProduct;
}

// The enumerator's value is printed as the speed, so the values of LineSpeed have to be the bit
// rates themselves.
std::string SpeedText(LineSpeed speed) {
    return std::to_string(static_cast<int>(speed));
}

// "9600, 4800 and 2400"
std::string SpeedsText(const std::vector<LineSpeed>& speeds, const std::string& last) {
    std::string text;
    for (std::size_t i = 0; i < speeds.size(); ++i) {
        // The last entry gets the word, the ones between get a comma. Three speeds 9600, 4800,
        // 2400 with "or" give "9600, 4800 or 2400"; a single speed gets no separator.
        if (i > 0) text += i + 1 == speeds.size() ? " " + last + " " : ", ";
        text += SpeedText(speeds[i]);
    }
    return text;
}

// "rw-rw----" of 0660.
std::string ModeText(unsigned mode) {
    std::string text = "rwxrwxrwx";
    // 0400 is the owner's read bit, and each step right tests the next letter, down to 0001 for
    // the others' execute bit. Mode 0640 keeps letters 0, 1 and 3 and gives "rw-r-----". Bits
    // above 0777 are not shown.
    for (std::size_t bit = 0; bit < text.size(); ++bit)
        if (!(mode & (0400u >> bit))) text[bit] = '-';
    return text;
}

// The udev keys that pick out this adapter.
std::string MatchKeys(const std::string& vendor, const std::string& product) {
    // ATTRS also looks at the parents of a device, which is needed because the ids belong to the
    // USB device above the tty.
    return "ATTRS{idVendor}==\"" + vendor + "\", ATTRS{idProduct}==\"" + product + "\"";
}

std::string Where(const UdevRule& rule) {
    return rule.file + ":" + std::to_string(rule.line);
}

// Leaving out the fix gives a finding without advice.
Finding Make(CheckTopic topic, Verdict verdict, const std::string& port, std::string text,
             std::string fix = {}) {
    return {topic, verdict, port, std::move(text), std::move(fix)};
}

const char* XModemServerFix() {
    return "Start the calculator's XModem server (RShift RightArrow), check that the cable sits "
           "firmly at both ends, then try again.";
}

}  // namespace

// An empty list is a failure only when no port was named; with a name the check can still go on
// with that port, so the finding is mere information.
Finding PortsFound(const std::vector<platform::SerialPortDetails>& ports, bool named) {
    if (ports.empty()) {
        if (named)
            return Make(CheckTopic::Ports, Verdict::Info, {},
                        "The system lists no serial port; the port named is checked alone.");
#ifdef _WIN32
        const char* where = "a COM port in the Device Manager";
#else
        const char* where = "/dev/ttyUSB0 or /dev/ttyACM0";
#endif
        return Make(CheckTopic::Ports, Verdict::Failed, {}, "No serial port found.",
                    std::string("Plug in the calculator's cable; a USB serial adapter shows up "
                                "as ") +
                        where + ". If it is plugged in and none shows, see what follows.");
    }
    std::string names;
    for (const auto& port : ports) names += (names.empty() ? "" : ", ") + port.port;
    return Make(CheckTopic::Ports, Verdict::Ok, {},
                std::to_string(ports.size()) +
                    (ports.size() == 1 ? " serial port: " : " serial ports: ") + names + ".");
}

// Says what is known of a port, from the most telling source down: USB ids, then a description,
// then a bare driver name. With none of these there is no finding, even if a position is known.
// Vendor 1a86, product 7523 and driver ch341 on /dev/ttyUSB0 give "/dev/ttyUSB0: USB serial
// adapter 1a86:7523, driver ch341."
std::optional<Finding> Adapter(const platform::SerialPortDetails& port) {
    std::string text;
    if (port.IsUsb())
        text = "USB serial adapter " + Usb(port) +
               (port.description.empty() ? "" : " (" + port.description + ")");
    else if (!port.description.empty())
        text = port.description;
    else if (!port.driver.empty())
        text = "serial port";
    else
        return std::nullopt;
    if (!port.driver.empty()) text += ", driver " + port.driver;
    if (!port.position.empty()) text += ", at " + port.position;
    return Make(CheckTopic::Adapter, Verdict::Info, port.port, port.port + ": " + text + ".");
}

// The tests run in a fixed order, and each text relies on the earlier cases being ruled out:
// rights unknown, port missing, port usable, then the reasons for a refusal. Moving one would make
// the advice wrong, such as telling a user to join a group that has no rights on the port.
std::optional<Finding> Access(const platform::SerialPortDetails& port,
                              const platform::PortAccess& access) {
    const std::string& path = port.port;
    if (!access.known) return std::nullopt;
    if (!access.exists)
        return Make(CheckTopic::Access, Verdict::Failed, path, "There is no " + path + ".",
                    "Check the port's name and that the cable is plugged in.");
    if (access.mayOpen)
        return Make(CheckTopic::Access, Verdict::Ok, path,
                    path + ": " + access.user + " may open it.");
    const std::string mode = ModeText(access.mode);
    const std::string join = "sudo usermod -aG " + access.group + " " + access.user;
    // The group has the rights and the user is not in it, so joining it is enough; the port itself
    // needs no change.
    if (access.groupMayUse && !access.memberOfGroup)
        return Make(CheckTopic::Access, Verdict::Failed, path,
                    access.user + " may not open " + path + ": only " + access.owner +
                        " and the group " + access.group + " may (" + mode + ").",
                    "Join the group: " + join + ", then log out and in again.");
    // A process gets its groups at login, so a membership added since then does not count for this
    // session. That is why memberOfGroup and loginHasGroup are looked at separately.
    if (access.groupMayUse && !access.loginHasGroup)
        return Make(CheckTopic::Access, Verdict::Failed, path,
                    access.user + " has joined the group " + access.group + ", which may open " +
                        path + ", but this login started before and does not have it yet.",
                    "Log out and in again (or restart); until then `newgrp " + access.group +
                        "` gives one terminal the group.");
    // Joining the port's present group would not help here, as that group may not use the port
    // either. The advice therefore first changes the group and the mode to 660, then adds the
    // user.
    if (!access.groupMayUse) {
        std::string fix = std::string("Let a group use it and join that group: sudo chgrp ") +
                          kSerialGroup + " " + path + "; sudo chmod 660 " + path +
                          "; sudo usermod -aG " + kSerialGroup + " " + access.user +
                          ", then log in again.";
        // The device node is made anew at each plugging in, which loses a chgrp or chmod done by
        // hand. A rule can restore them for a USB adapter because its vendor and product ids
        // identify it.
        if (port.IsUsb())
            fix +=
                " A udev rule keeps this when the adapter is plugged in again: "
                "SUBSYSTEM==\"tty\", " +
                MatchKeys(port.usbVendor, port.usbProduct) + ", GROUP=\"" + kSerialGroup +
                "\", MODE=\"0660\"";
        return Make(CheckTopic::Access, Verdict::Failed, path,
                    access.user + " may not open " + path + ": it belongs to " + access.owner +
                        " (group " + access.group + ") with mode " + mode +
                        ", which lets no one else use it.",
                    fix);
    }
    // What is left: the group may use the port, the user is a member and this login has the group.
    // The plain mode bits would let the user in, so the refusal has to come from somewhere else.
    return Make(CheckTopic::Access, Verdict::Failed, path,
                access.user + " may not open " + path + ", although its group " + access.group +
                    " may and this login has that group: an access list or a security module "
                    "refuses.",
                "Ask the administrator; `getfacl " + path + "` shows an access list.");
}

std::optional<Finding> Holder(const std::string& port,
                              const std::optional<platform::PortHolder>& holder,
                              const platform::PortAccess& access) {
    // Looked at before access.known, so a holder that was found is reported even where the rights
    // could not be read.
    if (holder)
        return Make(CheckTopic::Holder, Verdict::Failed, port,
                    port + " is open in " + holder->name + " (process " + holder->pid +
                        "): it takes the calculator's answers or keeps the port from opening.",
                    "Close " + holder->name + ", or end it: kill " + holder->pid);
    // A system without owners to look at (Windows) does not say who has a port open either.
    if (!access.known) return std::nullopt;
    // Another user's processes do not show their open files.
    return Make(
        CheckTopic::Holder, Verdict::Ok, port,
        port + (access.user == "root" ? ": no other program has it open."
                                      : ": no other program of " + access.user + " has it open."));
}

std::optional<Finding> ModemManager(const platform::SerialPortDetails& port, bool running,
                                    const std::vector<UdevRule>& rules) {
    // Without ModemManager, or on a port that is not USB, there is nothing to report; the rules
    // are matched by USB ids, which such a port lacks.
    if (!running || !port.IsUsb()) return std::nullopt;
    // The rules are matched against the bare device name, so /dev/ttyUSB0 is passed as ttyUSB0.
    const UdevDevice device{port.usbVendor, port.usbProduct,
                            std::filesystem::path(port.port).filename().string()};
    if (const std::optional<UdevRule> rule = ModemManagerIgnores(rules, device))
        return Make(CheckTopic::ModemManager, Verdict::Ok, port.port,
                    "ModemManager runs, and " + Where(*rule) + " tells it to leave " + Usb(port) +
                        " alone.");
    // Only a warning, since the port becomes free again after some seconds and the calculator may
    // still answer.
    return Make(CheckTopic::ModemManager, Verdict::Warning, port.port,
                "ModemManager runs and no udev rule tells it to leave " + Usb(port) +
                    " alone: it may hold " + port.port +
                    " for some seconds after the adapter is plugged in and send it modem "
                    "commands.",
                "Put the line " + MatchKeys(port.usbVendor, port.usbProduct) +
                    ", ENV{ID_MM_DEVICE_IGNORE}=\"1\" into /etc/udev/rules.d/"
                    "70-tethrakit-modemmanager.rules (an example: " +
                    kModemManagerRuleExample +
                    "), then plug the adapter in again; or stop ModemManager: sudo systemctl "
                    "disable --now ModemManager");
}

std::optional<Finding> WithoutDriver(const platform::UsbDevice& device) {
    // The makers of the serial chips in USB cables: another device without a driver is not
    // the calculator's business.
    static const std::set<std::string> kSerialChips = {"0403", "067b", "10c4", "1a86", "04d8"};
    // Both conditions are needed: a listed vendor whose device has a driver is in order, and an
    // unlisted vendor without one is left out. The ids are compared as text, so they must come as
    // four lower-case hex digits.
    if (!device.withoutDriver || !kSerialChips.contains(device.vendor)) return std::nullopt;
    return Make(CheckTopic::Adapter, Verdict::Failed, {},
                "The USB serial adapter " + device.vendor + ":" + device.product +
                    (device.description.empty() ? "" : " (" + device.description + ")") +
                    " is plugged in, but the system has no driver for it: no COM port comes of "
                    "it.",
                "Install the adapter's driver (from its maker, or with Update driver in the "
                "Device Manager), then plug the adapter in again.");
}

// The same claim weighs differently by its effect: with no serial port the adapter has been taken,
// a failure; with a port still there it is a warning of what may happen.
std::optional<Finding> Brltty(const platform::UsbDevice& device, const std::string& port,
                              const std::vector<UdevRule>& rules) {
    // The rule is sought by vendor and product alone; the device name stays empty, as there may be
    // no serial port to take it from.
    const std::optional<UdevRule> rule = BrlttyClaims(rules, {device.vendor, device.product, {}});
    if (!rule) return std::nullopt;
    const std::string id = device.vendor + ":" + device.product;
    const std::string what =
        "USB device " + id + (device.description.empty() ? "" : " (" + device.description + ")");
    // The link masks the rule because udev lets a file in /etc/udev/rules.d replace one of the
    // same name in the folders after it, and /dev/null reads as empty. Hence only the file name is
    // kept: /usr/lib/udev/rules.d/85-brltty.rules gives 85-brltty.rules.
    const std::string fix =
        "Unless a braille display is used here, remove brltty: sudo apt remove brltty, then "
        "plug the adapter in again. To keep brltty, mask its rule: sudo ln -s /dev/null "
        "/etc/udev/rules.d/" +
        std::filesystem::path(rule->file).filename().string();
    if (port.empty())
        return Make(CheckTopic::Brltty, Verdict::Failed, {},
                    "brltty's rule " + Where(*rule) + " claims the " + what +
                        " for a braille display, and it has no serial port: brltty has taken it.",
                    fix);
    return Make(CheckTopic::Brltty, Verdict::Warning, port,
                "brltty's rule " + Where(*rule) + " claims the " + what + " of " + port +
                    " for a braille display: it may take the port away.",
                fix);
}

// Sums up the version queries in one finding. An answer counts first, then an error that ended the
// attempts, and what remains is silence at the speeds tried. The order matters: with an answer
// present, a failure is not mentioned.
Finding Line(const std::string& port, const LineAnswers& answers) {
    if (answers.answered) {
        const std::string text = "A calculator answered on " + port + " at " +
                                 SpeedText(*answers.answered) + " bit/s: " + answers.version;
        // An answer with silent speeds beside it means that the line works at another speed than
        // some that were tried. Silent at 9600 and answered at 2400 gives "(not at 9600 bit/s)"
        // and the advice to choose 2400.
        if (answers.silent.empty()) return Make(CheckTopic::Line, Verdict::Ok, port, text);
        return Make(CheckTopic::Line, Verdict::Warning, port,
                    text + " (not at " + SpeedsText(answers.silent, "or") + " bit/s).",
                    "Choose " + SpeedText(*answers.answered) + " bit/s as the line's speed.");
    }
    if (answers.failure) {
        const Error& e = *answers.failure;
        std::string fix;
        switch (e.Kind()) {
            case ErrorKind::PortBusy:
#ifdef _WIN32
                // Windows names no holder to a user without administrator rights.
                fix = "Close the program that holds " + port +
                      " (a terminal, a modem or a sync tool), then "
                      "try again.";
#else
                // Holder may have missed a program of another user, whose open files are hidden;
                // with sudo, fuser sees those too.
                fix =
                    "Close the program that holds it; when it is not named above, `sudo fuser "
                    "-v " +
                    port + "` names it.";
#endif
                break;
            case ErrorKind::NoSuchPort:
#ifdef _WIN32
                fix =
                    "Check the port's name and that the cable is plugged in: the Device "
                    "Manager lists the COM ports under Ports (COM & LPT).";
#else
                fix = "Check the port's name and that the cable is plugged in.";
#endif
                break;
            case ErrorKind::NotASerialLine:
                fix = "Name a serial port.";
                break;
            // For other kinds of error the fix stays empty and the error's own text has to
            // suffice.
            default:
                break;
        }
        std::string text = e.Text();
        // Speeds tried before the error are kept in the text, so that the user sees the port did
        // open and stayed silent there first.
        if (!answers.silent.empty())
            text = "No calculator answered on " + port + " at " + SpeedsText(answers.silent, "or") +
                   " bit/s, then: " + text;
        return Make(CheckTopic::Line, Verdict::Failed, port, text, fix);
    }
    // Reached with neither an answer nor an error. The sentence lists the silent speeds, so the
    // caller has to have recorded at least one.
    return Make(CheckTopic::Line, Verdict::Failed, port,
                port + " opens, but no calculator answered the version query at " +
                    SpeedsText(answers.silent, "or") + " bit/s.",
                XModemServerFix());
}

// Reports an operation that failed, as opposed to the queries summed up by Line. With explained
// set, an error other than NoAnswer gives no finding, so that the same trouble is not told twice;
// a missing answer is reported either way.
std::optional<Finding> Attempt(const FailedAttempt& attempt, bool explained) {
    const bool any = std::holds_alternative<AutoPort>(attempt.port);
    // The variant holds a name only when it is not AutoPort; std::get would throw otherwise. An
    // attempt on any port gives a finding with an empty port.
    const std::string port = any ? std::string() : std::get<std::string>(attempt.port);
    if (attempt.error.Kind() == ErrorKind::NoAnswer)
        return Make(CheckTopic::Line, Verdict::Failed, port,
                    "No calculator answered " + (any ? "on any port" : "on " + port) + " at " +
                        SpeedText(attempt.speed) + " bit/s.",
                    XModemServerFix());
    // A cancel is the user's own wish and not a fault of the line, so it yields no finding,
    // explained or not.
    if (explained || attempt.error.Kind() == ErrorKind::Cancelled) return std::nullopt;
    return Make(CheckTopic::Line, Verdict::Failed, port, attempt.error.Text());
}

}  // namespace kalix::session::check
