#pragma once
// The connection check's report in the window's words, the same in both windows: each verdict's
// word, what the fix is called, and the one line that sums a report up.
#include <string>

#include "session/ConnectionCheck.h"

namespace kalix::window {

// "OK", "Info", "Warning", "Failed".
std::string VerdictWord(session::Verdict verdict);
// What stands before a finding's fix.
inline constexpr char kFixWord[] = "Fix:";
// The first problem's text, else who answered, else that nothing stands in the way; a stopped
// check says so.
std::string ReportSummary(const session::CheckReport& report);
// The summary's problem, when the report has one: its fix (empty otherwise).
std::string ReportSummaryFix(const session::CheckReport& report);

}  // namespace kalix::window
