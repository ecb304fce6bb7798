#include "cli/Options.h"

namespace {

bool IsLineSpeed(const std::string& speed) {
    for (int s : kalix::kLineSpeeds)
        if (speed == std::to_string(s)) return true;
    return false;
}

}  // namespace

std::string SpeedWords(std::string_view separator, std::string_view lastSeparator,
                       std::string_view defaultMark) {
    const auto& speeds = kalix::kLineSpeeds;
    std::string words;
    for (std::size_t i = 0; i < speeds.size(); ++i) {
        if (i > 0) words += i + 1 == speeds.size() ? lastSeparator : separator;
        words += std::to_string(speeds[i]);
        if (i == 0) words += defaultMark;
    }
    return words;
}

Options ParseOptions(const std::vector<std::string>& argv) {
    Options o;
    std::size_t i = 0;
    auto value = [&](const std::string& option) {
        if (++i >= argv.size()) throw UsageError("option " + option + " needs a value");
        return argv[i];
    };
    for (; i < argv.size() && o.command.empty(); ++i) {
        const std::string& a = argv[i];
        if (a == "-p" || a == "--port") {
            o.port = value(a);
        } else if (a == "-s" || a == "--speed") {
            o.speed = value(a);
            if (!IsLineSpeed(o.speed))
                throw UsageError("unknown speed " + o.speed + " (" + SpeedWords(", ", " or ") +
                                 ")");
        } else if (a == "-v" || a == "--verbose") {
            o.verbose = true;
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (!a.empty() && a[0] == '-') {
            throw UsageError("unknown option " + a);
        } else {
            o.command = a;
        }
    }
    o.args.assign(argv.begin() + static_cast<std::ptrdiff_t>(i), argv.end());
    if (o.command.empty() && !o.help) throw UsageError("no command given");
    return o;
}
