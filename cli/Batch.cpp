#include "cli/Batch.h"

#include <fstream>
#include <iostream>

#include "cli/InterruptCatcher.h"
#include "cli/ToolSession.h"

int RunBatch(ToolSession& session, const std::string& file) {
    session.SetScripted();
    std::ifstream opened;
    if (file != "-") {
        opened.open(file);
        if (!opened) {
            session.Err() << ToolMessage("Cannot read the batch file " + file) << '\n';
            return 1;
        }
    }
    std::istream& in = file == "-" ? std::cin : opened;
    int status = 0;
    int number = 0;
    for (std::string line; !session.Quitting() && std::getline(in, line);) {
        ++number;
        const std::size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') continue;
        // sftp's mark: this command may fail, the batch goes on.
        const bool mayFail = line[start] == '-';
        const int result = session.RunLine(line.substr(start + (mayFail ? 1 : 0)),
                                           "Line " + std::to_string(number) + ": ");
        if (result == 0) continue;
        status = result;
        if (InterruptCatcher::Interrupted()) return kInterruptedStatus;
        if (!mayFail) return status;
    }
    return status;
}
