#pragma once
// What the machine's udev rules say about a USB serial adapter: whether ModemManager is told to
// leave it alone, and whether brltty claims its chip for a braille display (which takes the
// port away). Read as udev reads them, line by line; a rule counts when the keys it matches the
// device by (vendor, product, kernel name) fit the adapter.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kalix::session {

struct UdevRule {
    std::string file;  // the path of its file
    int line = 0;      // where it starts
    std::string text;  // continued lines joined
};

// The rules of these folders, files in name order. A file of a name an earlier folder has too
// is left out (udev's override); a file that is a link to /dev/null holds none.
std::vector<UdevRule> ReadUdevRules(const std::vector<std::filesystem::path>& folders);

// The device a rule is matched against: USB ids as four hex digits, the kernel's name of its
// port ("ttyUSB0"; empty for a device without one).
struct UdevDevice {
    std::string vendor, product;
    std::string kernelName;
};

// The first rule that sets ID_MM_DEVICE_IGNORE (or the older ID_MM_TTY_BLACKLIST) for it.
std::optional<UdevRule> ModemManagerIgnores(const std::vector<UdevRule>& rules,
                                            const UdevDevice& device);
// The first rule of brltty's own files that matches its USB ids.
std::optional<UdevRule> BrlttyClaims(const std::vector<UdevRule>& rules, const UdevDevice& device);

}  // namespace kalix::session
