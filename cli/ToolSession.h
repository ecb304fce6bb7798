#pragma once
// One run of the tool, for one command or many (a batch, the shell): the line opens when the
// first command that needs the calculator comes and stays open for the next; a command that
// lost it fails, and the next one opens it again. Every command goes through Run, so a call on
// the command line, a line of a batch and a line typed at the prompt run the same code.
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "cli/CliContext.h"
#include "cli/DemoCalculator.h"
#include "cli/Options.h"
#include "cli/TerminalProgressView.h"
#include "session/CallbackQueue.h"
#include "session/Session.h"

struct Command;

class ToolSession {
  public:
    // The tool's options (port, speed, -v, -q, --demo) hold for every command.
    ToolSession(const Options& options, std::ostream& out, std::ostream& err);
    ~ToolSession();
    ToolSession(const ToolSession&) = delete;
    ToolSession& operator=(const ToolSession&) = delete;

    // Runs one command and returns its exit status; a failure is written as one
    // "tethra: TEXT" line (after `where`, e.g. "Line 3: ").
    int Run(const Command& command, const CommandArguments& args, const std::string& where = {});
    // Runs one line of words as a command of the session (cd, help... included).
    int RunLine(const std::string& line, const std::string& where = {});

    // Opens the line unless it is open; raises the session's error when it cannot.
    void OpenLine();
    // Lets go of the line, so that another opener (the connection check) finds it free.
    void CloseLine();
    // The ports "Auto" tries: the demo calculator's terminal with --demo (started here), else
    // none given, for the machine's own.
    kalix::session::PortLister PortLister();

    const Options& ToolOptions() const { return options_; }

    CliContext& Context() { return *ctx_; }
    kalix::session::Session& Session() { return *session_; }
    const kalix::session::Folder& Current() const { return ctx_->current; }
    void SetCurrent(kalix::session::Folder folder) { ctx_->current = std::move(folder); }
    std::ostream& Out() { return out_; }
    std::ostream& Err() { return err_; }

    // Many commands (a batch, the shell) rather than one from the command line.
    bool Scripted() const { return scripted_; }
    void SetScripted() { scripted_ = true; }
    // quit was given.
    bool Quitting() const { return quitting_; }
    void Quit() { quitting_ = true; }

  private:
    Options options_;
    std::ostream& out_;
    std::ostream& err_;
    // What the session's worker uses lives longer than the session: the demo calculator's
    // line, the queue it delivers to, the view its reports reach.
    std::unique_ptr<DemoCalculator> demo_;
    kalix::session::PortChoice port_;
    kalix::session::CallbackQueue queue_;
    std::unique_ptr<TTerminalProgressView> progress_;
    std::unique_ptr<kalix::session::Session> session_;
    std::unique_ptr<CliContext> ctx_;
    bool lineOpen_ = false;
    bool scripted_ = false;
    bool quitting_ = false;
};

// "tethra: ", where it happened ("Line 3: ") and the text, its control characters escaped. Every
// text of the tool starts with a capital of its own; a text that starts with a name or a path
// keeps it as it is.
std::string ToolMessage(const std::string& text, const std::string& where = {});
