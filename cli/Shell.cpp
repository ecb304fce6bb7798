#include "cli/Shell.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "cli/ControlEscapes.h"
#include "cli/FailureText.h"
#include "cli/InterruptCatcher.h"
#include "cli/LineEditor.h"
#include "cli/ShellCompletion.h"
#include "cli/ToolSession.h"

namespace session = kalix::session;

namespace {

// The history lives in the user's state folder, as the XDG rules place it.
std::string HistoryFile() {
    namespace fs = std::filesystem;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
        return (fs::path(state) / "tethra" / "history").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "state" / "tethra" / "history").string();
    return {};
}

}  // namespace

int RunShell(ToolSession& s, const CommandArguments&) {
    if (s.Scripted()) session::Refuse("The shell runs from the command line, not inside a session");
    s.SetScripted();
    LineEditor editor(HistoryFile(), [&s](const std::string& before, std::size_t& start) {
        Completion c = CompleteWord(before, s.Current(), [&s](const session::Folder& folder) {
            return s.Session().CachedListing(folder);
        });
        start = c.start;
        return c.candidates;
    });
    // The calculator is greeted at once, so that a wrong port shows before anything is typed;
    // a failure leaves the prompt, and the next command tries again.
    try {
        s.OpenLine();
    } catch (...) {
        s.Err() << ToolMessage(FailureText(session::ErrorOf(std::current_exception()), "shell"))
                << '\n';
    }
    InterruptCatcher::Clear();
    while (!s.Quitting()) {
        s.Out().flush();
        std::string line;
        const LineEditor::Outcome got =
            editor.Read(EscapeControls("kalix:" + session::ShownFolder(s.Current()) + "> "), line);
        if (got == LineEditor::Outcome::End) {
            s.Out() << '\n';
            break;
        }
        if (got == LineEditor::Outcome::Line) s.RunLine(line);
        if (got == LineEditor::Outcome::Interrupted) s.Out() << '\n';
        // SIGTERM or SIGHUP ends the shell as it ends a single command; one that came during a
        // command has been told of with its failure.
        if (InterruptCatcher::Ending()) {
            if (got == LineEditor::Outcome::Interrupted)
                s.Err() << ToolMessage(InterruptCatcher::Text()) << '\n';
            return InterruptCatcher::ExitStatus();
        }
        InterruptCatcher::Clear();
    }
    return 0;
}
