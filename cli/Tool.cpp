#include "cli/Tool.h"

#include <iostream>

#include "cli/Batch.h"
#include "cli/ClassSet.h"
#include "cli/CommandTable.h"
#include "cli/FailureText.h"
#include "cli/HelpText.h"
#include "cli/InterruptCatcher.h"
#include "cli/Options.h"
#include "cli/ToolInfo.h"
#include "cli/ToolSession.h"
#include "session/Error.h"
#include "session/LetGo.h"

namespace {

// Several calculators: what fails before any line opens (a labels file, a port given twice)
// fails the whole command.
int RunOnSeveral(const Options& o, std::ostream& out, std::ostream& err) {
    try {
        const int status = RunClassSet(o, out, err);
        if (InterruptCatcher::Interrupted()) {
            err << ToolMessage(InterruptCatcher::Text()) << '\n';
            return InterruptCatcher::ExitStatus();
        }
        return status;
    } catch (...) {
        const auto error = kalix::session::ErrorOf(std::current_exception());
        err << ToolMessage(FailureText(error, o.command->name)) << '\n';
        return InterruptCatcher::Interrupted() ? InterruptCatcher::ExitStatus() : 1;
    }
}

}  // namespace

int RunTool(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    // What the last operation owed the calculator ends before the tool does, so that a caller
    // that runs the tool again finds the port let go.
    struct LetGoAtTheEnd {
        ~LetGoAtTheEnd() { kalix::session::AwaitAllLetGo(); }
    } letGo;
    const InterruptCatcher interrupts;
    Options o;
    try {
        o = ParseOptions(argv);
    } catch (const UsageError& e) {
        err << ToolMessage(e.what()) << "\nTry 'tethra --help'.\n";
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
    if (IsClassSet(o)) return RunOnSeveral(o, out, err);
    ToolSession session(o, out, err);
    if (o.batch) return RunBatch(session, *o.batch);
    const int status = session.Run(*o.command, o.args);
    // A signal that came as an operation ended successfully still ends the tool as one.
    if (status == 0 && InterruptCatcher::Interrupted()) {
        err << ToolMessage(InterruptCatcher::Text()) << '\n';
        return InterruptCatcher::ExitStatus();
    }
    return status;
}
