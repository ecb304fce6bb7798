/*
 * Reads commands one at a time from a BatchLines and hands each to the session's RunLine, turning
 * read errors, interrupts and failed commands into one exit status. The session is marked scripted
 * before the file is opened, and its Quitting flag is checked before each read.
 */
#include "cli/Batch.h"

#include <iostream>

#include "cli/BatchLines.h"
#include "cli/InterruptCatcher.h"
#include "cli/ToolSession.h"

int RunBatch(ToolSession& session, const std::string& file) {
    session.SetScripted();
    BatchLines lines(file);
    if (!lines.Opened()) {
        session.Err() << ToolMessage("Cannot read the batch file " + file) << '\n';
        return 1;
    }
    int status = 0;
    int number = 0;
    for (std::string line; !session.Quitting();) {
        const BatchLines::Got got = lines.Next(line);
        if (got == BatchLines::Got::End) break;
        if (got == BatchLines::Got::Interrupted) {
            session.Err() << ToolMessage(InterruptCatcher::Text()) << '\n';
            return InterruptCatcher::ExitStatus();
        }
        if (got == BatchLines::Got::TooLong) {
            session.Err() << ToolMessage("Line " + std::to_string(number + 1) +
                                         " of the batch file is longer than any command")
                          << '\n';
            return 1;
        }
        if (got == BatchLines::Got::Failed) {
            session.Err() << ToolMessage("Cannot read the batch file " + file) << '\n';
            return 1;
        }
        // Counted before blank and comment lines are skipped, so messages match the file's own
        // numbering.
        ++number;
        const std::size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') continue;
        // sftp's mark: this command may fail, the batch goes on.
        const bool mayFail = line[start] == '-';
        // For "  -ls", start is 2 and substr(3) passes "ls".
        const int result = session.RunLine(line.substr(start + (mayFail ? 1 : 0)),
                                           "Line " + std::to_string(number) + ": ");
        if (result == 0) continue;
        // A later success does not reset this.
        status = result;
        if (InterruptCatcher::Interrupted()) return InterruptCatcher::ExitStatus();
        if (!mayFail) return status;
    }
    return status;
}
