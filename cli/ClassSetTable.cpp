/*
 * Turns the outcomes of a class set's run into an aligned text table. The rows are built in full
 * before anything is written, because a column's width is known only once its longest cell is.
 * ResultWords looks at the failure's kind alone and leaves out its message; the JSON document of
 * cli/ClassSet.cpp takes its result words from here too.
 */
#include "cli/ClassSetTable.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "cli/ControlEscapes.h"

using kalix::session::ErrorKind;

namespace {

const char* KindWords(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::NoSuchPort:
            return "no such port";
        case ErrorKind::NoPermission:
            return "no permission";
        case ErrorKind::PortBusy:
            return "port busy";
        case ErrorKind::NotASerialLine:
            return "no serial line";
        case ErrorKind::NoAnswer:
            return "no answer";
        case ErrorKind::LineLost:
            return "line lost";
        case ErrorKind::Connection:
            return "line failed";
        case ErrorKind::Refused:
            return "refused";
        case ErrorKind::Exists:
            return "exists";
        case ErrorKind::FolderNotEmpty:
            return "not empty";
        case ErrorKind::NotDone:
            return "not done";
        case ErrorKind::Incomplete:
            return "incomplete";
        case ErrorKind::Cancelled:
            return "cancelled";
        case ErrorKind::PcFile:
            return "PC file";
        case ErrorKind::Other:
            // Other leaves the switch for the shared "failed" below, as does any value without a
            // case of its own.
            break;
    }
    return "failed";
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

}  // namespace

std::string ResultWords(const SeatOutcome& outcome) {
    if (!outcome.failure) return "ok";
    return KindWords(outcome.failure->Kind());
}

void WriteOutcomeTable(std::ostream& out, const std::vector<SeatOutcome>& outcomes) {
    std::vector<std::vector<std::string>> rows = {{"calculator", "result", "time", "bytes"}};
    for (const SeatOutcome& o : outcomes)
        if (o.found)
            rows.push_back({EscapeControls(o.label), ResultWords(o), Seconds(o.seconds),
                            std::to_string(o.bytes)});
    // The header row is always there, so front() is valid even when no calculator was found. Each
    // row needs as many cells as the header, since widths is indexed by the row's own cells.
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            // Numbers stand to the right, words to the left; the last column ends the line.
            const std::string pad(widths[i] - row[i].size(), ' ');
            if (i > 0) line += "  ";
            // Under the header alone, "ok" is padded to the six characters of "result", and 42
            // gets three spaces before it to fill "bytes".
            line += i >= 2 ? pad + row[i] : row[i] + (i + 1 < row.size() ? pad : "");
        }
        out << line << '\n';
    }
}
