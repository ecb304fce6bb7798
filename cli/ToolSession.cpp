/*
 * Runs commands over one calculator connection that is opened on first need and then kept. RunLine
 * parses a typed line and passes it to Run, which picks the kind of handler, opens the line for
 * calculator commands and turns exceptions into a message and an exit status. OpenLine, CloseLine
 * and Run share `lineOpen_`, which is set only after a connect succeeded and cleared on closing or
 * when an error says the line was lost.
 */
#include "cli/ToolSession.h"

#include <iostream>
#include <variant>

#include "cli/Await.h"
#include "cli/CommandTable.h"
#include "cli/ControlEscapes.h"
#include "cli/FailureText.h"
#include "cli/InterruptCatcher.h"
#include "cli/LineWords.h"

namespace session = kalix::session;

std::string ToolMessage(const std::string& text, const std::string& where) {
    return "tethra: " + EscapeControls(where + text);
}

ToolSession::ToolSession(const Options& options, std::ostream& out, std::ostream& err)
    : options_(options), out_(out), err_(err), port_(options.port) {
    // The view comes first because the session takes its observer, and the context last because it
    // refers to both. The session's calls are posted to the queue, not run where they arise.
    progress_ = MakeTerminalProgressView(err, options.verbose, options.quiet);
    session_ = std::make_unique<session::Session>(
        [this](std::function<void()> call) { queue_.Post(std::move(call)); },
        progress_->Observer());
    ctx_ = std::make_unique<CliContext>(
        CliContext{*session_, queue_, *progress_, {}, out, err, options.verbose});
}

// Left to the members' reverse order, the context would go before the session; the reset ends the
// session while context, view and queue still stand.
ToolSession::~ToolSession() {
    // The session's worker ends before what it reaches.
    session_.reset();
}

kalix::session::PortLister ToolSession::PortLister() {
    if (!options_.demo) return nullptr;
    // Started once and reused by later calls; its port replaces the one from the options.
    if (!demo_) {
        demo_ = StartDemoCalculator();
        port_ = demo_->Port();
    }
    const session::PortLister demo = [path = demo_->Port()] {
        return session::PortList{{path, "the demo calculator", ""}};
    };
    if (session_) session_->SetPortLister(demo);
    return demo;
}

void ToolSession::CloseLine() {
    if (!lineOpen_) return;
    // Cleared before the wait, so that a failure here still leaves the line counted as closed and
    // the next OpenLine connects anew.
    lineOpen_ = false;
    Await<session::ConnectionInfo>(*ctx_, [&](session::Callback<session::ConnectionInfo> done) {
        return session_->Connect(session::NoPort{}, options_.speed, std::move(done));
    });
}

void ToolSession::OpenLine() {
    if (lineOpen_) return;
    // Called for its side effect: with --demo it sets `port_`, which the connect below reads.
    PortLister();
    ctx_->connection =
        Await<session::ConnectionInfo>(*ctx_, [&](session::Callback<session::ConnectionInfo> done) {
            return session_->Connect(port_, options_.speed, std::move(done));
        });
    lineOpen_ = true;
}

int ToolSession::Run(const Command& command, const CommandArguments& args,
                     const std::string& where) {
    try {
        if (const auto* offline = std::get_if<OfflineHandler>(&command.handler))
            return (*offline)(args, out_);
        // These handlers get the whole session and run before any line is opened; one that needs
        // the calculator calls OpenLine itself.
        if (const auto* own = std::get_if<SessionHandler>(&command.handler))
            return (*own)(*this, args);
        // Mistakes on the PC's side need no line to be found.
        if (command.checkFiles) command.checkFiles(args);
        OpenLine();
        return std::get<CalculatorHandler>(command.handler)(*ctx_, args);
    } catch (const UsageError& e) {
        err_ << ToolMessage(e.what(), where) << '\n';
        return 2;
    } catch (...) {
        // Every failure is a session's error by now or becomes one here, with its kind.
        const session::Error error = session::ErrorOf(std::current_exception());
        // The next command opens the line again.
        if (error.Kind() == session::ErrorKind::LineLost) lineOpen_ = false;
        // A progress bar may still stand on the current line, and the message would run on behind
        // it.
        ctx_->progress.EndLine();
        err_ << ToolMessage(FailureText(error, command.name), where) << '\n';
        return InterruptCatcher::Interrupted() ? InterruptCatcher::ExitStatus() : 1;
    }
}

int ToolSession::RunLine(const std::string& line, const std::string& where) {
    Options o;
    try {
        const std::vector<std::string> words = SplitLine(line);
        // A line without words counts as success and leaves the session as it was.
        if (words.empty()) return 0;
        o = ParseCommandWords(words);
    } catch (const UsageError& e) {
        err_ << ToolMessage(e.what(), where) << '\n';
        return 2;
    }
    // Only the command and its arguments are taken from `o`; port, speed and the other tool
    // options stay those of `options_`.
    return Run(*o.command, o.args, where);
}
