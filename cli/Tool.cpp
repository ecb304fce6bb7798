#include "cli/Tool.h"

#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <memory>

#include "cli/CliContext.h"
#include "cli/Options.h"
#include "cli/TerminalProgressView.h"
#include "support/Utils.h"
#include "sim/VirtualCalculator.h"

using kalix::TCalcObject;
using kalix::TXModemServer;

namespace {

// Number of plain arguments each command takes (put's "-d DIR" not counted).
struct Arity {
    const char* command;
    std::size_t least, most;
};
constexpr Arity kArity[] = {
    {"ports", 0, 0}, {"version", 0, 0}, {"mem", 0, 0}, {"ls", 0, 1},
    {"get", 1, 2},   {"put", 1, 1000},  {"rm", 1, 1000}, {"mv", 2, 2},
};

void CheckArity(const Options& o) {
    std::size_t plain = 0;
    for (std::size_t i = 0; i < o.args.size(); ++i) {
        if (o.command == "put" && o.args[i] == "-d") {
            if (++i == o.args.size()) throw UsageError("option -d needs a directory");
            continue;
        }
        ++plain;
    }
    for (const Arity& a : kArity) {
        if (o.command != a.command) continue;
        if (plain < a.least) throw UsageError("missing arguments for " + o.command);
        if (plain > a.most) throw UsageError("too many arguments for " + o.command);
        return;
    }
    throw UsageError("unknown command " + o.command);
}

// Status texts hold "\r\n" between sentences; a terminal wants plain line feeds.
std::string ForTerminal(const std::string& text) { return ReplaceAll(text, "\r\n", "\n"); }

// A serial port the user may not open deserves the one hint that fixes it.
void HintPortAccess(const std::string& port, std::ostream& err) {
    if (::access(port.c_str(), F_OK) == 0 && ::access(port.c_str(), R_OK | W_OK) != 0 &&
        errno == EACCES)
        err << "You may not use " << port
            << ": join the dialout group (sudo usermod -aG dialout $USER), then log in again.\n";
}

int Run(const Options& o, std::ostream& out, std::ostream& err) {
    if (IsOfflineCommand(o.command)) return RunOfflineCommand(o.command, o.args, out);

    std::unique_ptr<sim::VirtualCalculator> demo;
    std::string port = o.port;
    TXModemServer server(MakeTerminalProgressView(o.verbose));
    if (o.verbose)
        server.OnStatus = [&err](TXModemServer&, const std::string& text) {
            err << ForTerminal(text) << std::endl;
        };
    if (o.demo) {
        demo = std::make_unique<sim::VirtualCalculator>();
        port = demo->TerminalPath();
        server.PortLister = [port] { return port; };
    }
    try {
        server.SetBaudRate(o.speed);
        server.OpenLine(port);
    } catch (const std::exception&) {
        HintPortAccess(port, err);
        throw;
    }
    TCalcObject root(&server, "\\", 0, 0);
    CliContext ctx{server, root, out, err, o.verbose};
    int status = RunInfoCommand(ctx, o.command, o.args);
    if (status == -1) status = RunTransferCommand(ctx, o.command, o.args);
    if (status == -1) throw UsageError("unknown command " + o.command);
    return status;
}

}  // namespace

int RunTool(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    try {
        const Options o = ParseOptions(argv);
        if (o.help) {
            out << kUsage;
            return 0;
        }
        CheckArity(o);
        return Run(o, out, err);
    } catch (const UsageError& e) {
        err << "tethra: " << e.what() << "\nTry 'tethra --help'.\n";
        return 2;
    } catch (const std::exception& e) {
        err << ForTerminal(e.what()) << '\n';
        return 1;
    }
}
