#include "cli/Tool.h"

#include <iostream>
#include <memory>
#include <variant>

#include "cli/CliContext.h"
#include "cli/CommandTable.h"
#include "cli/DemoCalculator.h"
#include "cli/FailureText.h"
#include "cli/HelpText.h"
#include "cli/InterruptCatcher.h"
#include "cli/Options.h"
#include "cli/TerminalProgressView.h"
#include "cli/ToolInfo.h"
#include "support/Utils.h"

using kalix::TCalcObject;
using kalix::TXModemServer;

namespace {

int Run(const Options& o, std::ostream& out, std::ostream& err) {
    const Command& command = *o.command;
    if (!command.NeedsCalculator()) return std::get<OfflineHandler>(command.handler)(o.args, out);

    std::unique_ptr<DemoCalculator> demo;
    std::string port = o.port;
    TXModemServer server(MakeTerminalProgressView(o.verbose, o.quiet));
    if (o.verbose)
        server.OnStatus = [&err](TXModemServer& s, const std::string& text) {
            if (auto* view = dynamic_cast<TTerminalProgressView*>(s.Progress.get()))
                view->EndLine();
            err << ReplaceAll(text, "\r\n", "\n") << std::endl;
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
    return std::get<CalculatorHandler>(command.handler)(ctx, o.args);
}

}  // namespace

int RunTool(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    const InterruptCatcher interrupts;
    try {
        const Options o = ParseOptions(argv);
        if (o.help) {
            out << HelpText();
            return 0;
        }
        if (o.version) {
            out << "tethra " << kToolVersion << '\n';
            return 0;
        }
        const int status = Run(o, out, err);
        // Ctrl+C that came as a transfer ended successfully still ends the tool as one.
        if (InterruptCatcher::Interrupted()) {
            err << "tethra: interrupted\n";
            return kInterruptedStatus;
        }
        return status;
    } catch (const UsageError& e) {
        err << "tethra: " << e.what() << "\nTry 'tethra --help'.\n";
        return 2;
    } catch (const std::exception& e) {
        err << "tethra: " << FailureText(e.what()) << '\n';
        return InterruptCatcher::Interrupted() ? kInterruptedStatus : 1;
    }
}
