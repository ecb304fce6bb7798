/*
 * Words a connection check for display; both report functions test for a cancelled check first, so
 * a stopped one shows neither a problem nor a fix.
 */
#include "window/CheckWords.h"

namespace kalix::window {

std::string VerdictWord(session::Verdict verdict) {
    switch (verdict) {
        case session::Verdict::Ok:
            return "OK";
        case session::Verdict::Info:
            return "Info";
        case session::Verdict::Warning:
            return "Warning";
        case session::Verdict::Failed:
            return "Failed";
    }
    // Reached only by a value outside the four cases.
    return {};
}

std::string ReportSummary(const session::CheckReport& report) {
    if (report.cancelled) return "The check was stopped.";
    // A problem outranks an answer from a calculator.
    if (const session::Finding* problem = report.FirstProblem()) return problem->text;
    if (report.CalculatorAnswered())
        return "A calculator answered on " + report.port + ": " + report.version;
    return "Nothing stands in the way that the check can see.";
}

std::string ReportSummaryFix(const session::CheckReport& report) {
    if (report.cancelled) return {};
    // The same problem that ReportSummary quotes, so text and fix belong together.
    const session::Finding* problem = report.FirstProblem();
    return problem ? problem->fix : std::string();
}

}  // namespace kalix::window
