#pragma once
// The end of a class set's run: one row per calculator (calculator, result, time, bytes).
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "session/Error.h"

struct SeatOutcome {
    std::string label;
    std::string port;
    bool found = true;  // false: "all" probed the port and no calculator answered
    std::optional<kalix::session::Error> failure;
    double seconds = 0;
    long long bytes = 0;
};

// The table, its columns aligned; the result says "ok" or, in a word or two, why not.
void WriteOutcomeTable(std::ostream& out, const std::vector<SeatOutcome>& outcomes);

// A result's words in the table ("ok", "no answer", "refused", ...).
std::string ResultWords(const SeatOutcome& outcome);
