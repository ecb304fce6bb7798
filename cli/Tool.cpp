#include "cli/Tool.h"

#include <iostream>
#include <memory>
#include <variant>

#include "cli/CliContext.h"
#include "cli/CommandTable.h"
#include "cli/DemoCalculator.h"
#include "cli/HelpText.h"
#include "cli/Options.h"
#include "cli/TerminalProgressView.h"
#include "support/Latin1.h"
#include "support/Utils.h"

using kalix::TCalcObject;
using kalix::TXModemServer;

namespace {

// Status texts hold "\r\n" between sentences; a terminal wants plain line feeds.
std::string ForTerminal(const std::string& text) {
    return ReplaceAll(text, "\r\n", "\n");
}

int Run(const Options& o, const Command& command, const CommandArguments& args, std::ostream& out,
        std::ostream& err) {
    if (!command.NeedsCalculator()) return std::get<OfflineHandler>(command.handler)(args, out);

    std::unique_ptr<DemoCalculator> demo;
    std::string port = o.port;
    TXModemServer server(MakeTerminalProgressView(o.verbose));
    if (o.verbose)
        server.OnStatus = [&err](TXModemServer&, const std::string& text) {
            err << ForTerminal(text) << std::endl;
        };
    if (o.demo) {
        demo = StartDemoCalculator();
        port = demo->Port();
        server.PortLister = [port] { return port; };
    }
    server.SetBaudRate(o.speed);
    server.OpenLine(port);
    TCalcObject root(&server, "\\", 0, 0);
    CliContext ctx{server, root, out, err, o.verbose};
    return std::get<CalculatorHandler>(command.handler)(ctx, args);
}

}  // namespace

int RunTool(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    try {
        const Options o = ParseOptions(argv);
        if (o.help) {
            out << HelpText();
            return 0;
        }
        const Command& command = FindCommand(o.command);
        return Run(o, command, CheckArguments(command, o.args), out, err);
    } catch (const UsageError& e) {
        err << "tethra: " << e.what() << "\nTry 'tethra --help'.\n";
        return 2;
    } catch (const std::exception& e) {
        err << ForTerminal(e.what()) << '\n';
        return 1;
    }
}
