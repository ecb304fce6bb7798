#include "cli/Tool.h"

#include <iostream>
#include <memory>
#include <variant>

#include "cli/Await.h"
#include "cli/ClassSet.h"
#include "cli/CliContext.h"
#include "cli/CommandTable.h"
#include "cli/DemoCalculator.h"
#include "cli/FailureText.h"
#include "cli/HelpText.h"
#include "cli/InterruptCatcher.h"
#include "cli/Options.h"
#include "cli/TerminalProgressView.h"
#include "cli/ToolInfo.h"
#include "session/CallbackQueue.h"
#include "session/Session.h"

namespace session = kalix::session;

namespace {

int Run(const Options& o, std::ostream& out, std::ostream& err) {
    if (IsClassSet(o)) return RunClassSet(o, out, err);
    const Command& command = *o.command;
    if (!command.NeedsCalculator()) return std::get<OfflineHandler>(command.handler)(o.args, out);

    // What the session's worker uses lives longer than the session: the demo calculator's line,
    // the queue it delivers to, the view its reports reach.
    std::unique_ptr<DemoCalculator> demo;
    session::PortChoice port = o.port;
    if (o.demo) {
        demo = StartDemoCalculator();
        port = demo->Port();
    }
    session::CallbackQueue queue;
    const std::unique_ptr<TTerminalProgressView> progress =
        MakeTerminalProgressView(err, o.verbose, o.quiet);
    session::Session session([&queue](std::function<void()> call) { queue.Post(std::move(call)); },
                             progress->Observer());
    if (demo) session.SetPortLister([path = demo->Port()] { return path; });

    CliContext ctx{session, queue, *progress, {}, out, err, o.verbose};
    ctx.connection =
        Await<session::ConnectionInfo>(ctx, [&](session::Callback<session::ConnectionInfo> done) {
            return session.Connect(port, o.speed, std::move(done));
        });
    return std::get<CalculatorHandler>(command.handler)(ctx, o.args);
}

}  // namespace

int RunTool(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    const InterruptCatcher interrupts;
    Options o;
    try {
        o = ParseOptions(argv);
    } catch (const UsageError& e) {
        err << "tethra: " << e.what() << "\nTry 'tethra --help'.\n";
        return 2;
    }
    if (o.help) {
        out << HelpText();
        return 0;
    }
    if (o.version) {
        out << "tethra " << kToolVersion << '\n';
        return 0;
    }
    try {
        const int status = Run(o, out, err);
        // Ctrl+C that came as an operation ended successfully still ends the tool as one.
        if (InterruptCatcher::Interrupted()) {
            err << "tethra: interrupted\n";
            return kInterruptedStatus;
        }
        return status;
    } catch (...) {
        // Every failure is a session's error by now or becomes one here, with its kind.
        err << "tethra: "
            << FailureText(session::ErrorOf(std::current_exception()), o.command->name) << '\n';
        return InterruptCatcher::Interrupted() ? kInterruptedStatus : 1;
    }
}
