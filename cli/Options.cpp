#include "cli/Options.h"

const char kUsage[] =
    "Usage: tethra [-p PORT|auto] [-s 9600|4800|2400|1200] [-v] [--demo] COMMAND [ARGS]\n"
    "\n"
    "Talks to a Corvane Kalix calculator whose XModem server runs (RShift RightArrow).\n"
    "\n"
    "Options:\n"
    "  -p PORT   serial port, e.g. /dev/ttyUSB0; \"auto\" (default) tries every port\n"
    "  -s SPEED  line speed in bit/s: 9600 (default), 4800, 2400 or 1200\n"
    "  -v        print each status text on standard error as it happens\n"
    "  --demo    use a virtual calculator inside this process instead of a port\n"
    "  -h, --help  show this text\n"
    "\n"
    "Commands:\n"
    "  ports                     list the serial ports, one per line\n"
    "  version                   print the calculator's version text\n"
    "  mem                       print the calculator's free memory\n"
    "  ls [DIR]                  list DIR: name, size in bytes, dir|prog|obj (tab-separated)\n"
    "  get [DIR/]NAME [DEST]     copy an object to DEST (a file or an existing folder;\n"
    "                            default: the current folder, file named after the object)\n"
    "  put FILE... [-d DIR]      copy PC files to DIR, each under its file name\n"
    "  rm [DIR/]NAME...          delete objects (or empty directories)\n"
    "  mv [DIR/]OLD NEW          rename an object\n"
    "\n"
    "DIR is directory names below the top directory joined by \"/\" (empty or \"/\": the top).\n"
    "Exit status: 0 done, 1 failure (its text on standard error), 2 usage error.\n";

namespace {

const char* const kSpeeds[] = {"9600", "4800", "2400", "1200"};

}  // namespace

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
            bool known = false;
            for (const char* s : kSpeeds) known = known || o.speed == s;
            if (!known) throw UsageError("unknown speed " + o.speed + " (9600, 4800, 2400 or 1200)");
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
