/*
 * Runs the connection checks and reports them on the tool's output. RunDoctor fills a CheckSetup
 * from the options and passes hooks to CheckConnection; the report it returns then decides the
 * exit status. Text output is printed from a hook, finding by finding, while JSON is built from
 * the finished report.
 */
#include "cli/DoctorCommand.h"

#include <iostream>

#include "cli/ControlEscapes.h"
#include "cli/InterruptCatcher.h"
#include "cli/JsonText.h"
#include "cli/ToolSession.h"
#include "session/ConnectionCheck.h"

namespace session = kalix::session;

namespace {

constexpr int kVerdictWidth = 9;

// Problems stand out in capitals; the fix goes on the next line, under the text.
void PrintFinding(std::ostream& out, const session::Finding& finding) {
    std::string verdict = session::VerdictName(finding.verdict);
    // The shift below is right only for the letters a to z, so the names of these two verdicts
    // must hold nothing else.
    if (finding.verdict == session::Verdict::Failed || finding.verdict == session::Verdict::Warning)
        for (char& c : verdict) c = static_cast<char>(c - 'a' + 'A');
    // Pads to a fixed column but also cuts: a name of more than nine letters would lose its end.
    verdict.resize(kVerdictWidth, ' ');
    // A finding may quote the calculator or a device: neither writes to the terminal itself.
    out << verdict << EscapeControls(finding.text) << '\n';
    if (!finding.fix.empty())
        out << std::string(kVerdictWidth, ' ') << "Fix: " << EscapeControls(finding.fix) << '\n';
    // Flushed so that a finding shows at once, even while later checks still run.
    out.flush();
}

std::string JsonOrNull(const std::string& text) {
    return text.empty() ? "null" : JsonString(text);
}

void PrintJson(std::ostream& out, const session::CheckReport& report) {
    out << "{\n  \"calculator\": ";
    if (report.CalculatorAnswered())
        out << "{\"port\": " << JsonString(report.port)
            << ", \"speed\": " << static_cast<int>(report.speed)
            << ", \"version\": " << JsonString(report.version) << '}';
    else
        out << "null";
    out << ",\n  \"cancelled\": " << (report.cancelled ? "true" : "false");
    out << ",\n  \"findings\": [";
    // The first finding follows a bare line break and later ones a comma and a line break, so no
    // comma trails.
    const char* separator = "\n";
    for (const session::Finding& f : report.findings) {
        out << separator << "    {\"check\": \"" << session::TopicName(f.topic)
            << "\", \"verdict\": \"" << session::VerdictName(f.verdict)
            << "\", \"port\": " << JsonOrNull(f.port) << ", \"text\": " << JsonString(f.text)
            << ", \"fix\": " << JsonOrNull(f.fix) << '}';
        separator = ",\n";
    }
    out << (report.findings.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace

int RunDoctor(ToolSession& s, const CommandArguments& args) {
    const Options& options = s.ToolOptions();
    const bool json = args.Has("--json");
    // The tool's own line would stand in the way of the check's.
    s.CloseLine();
    session::CheckSetup setup;
    setup.speed = options.speed;
    setup.portLister = s.PortLister();
    // With a port lister set, the choice is AutoPort and options.port is not used.
    setup.port = setup.portLister ? session::PortChoice(session::AutoPort{}) : options.port;
    session::CheckHooks hooks;
    if (!json) hooks.found = [&](const session::Finding& f) { PrintFinding(s.Out(), f); };
    if (options.verbose) hooks.step = [&](const std::string& doing) { s.Err() << doing << '\n'; };
    hooks.stopRequested = [] { return InterruptCatcher::Interrupted(); };
    const session::CheckReport report = session::CheckConnection(setup, hooks);
    // Printed before the test for cancellation, so an interrupted run still yields a whole
    // document, with "cancelled": true.
    if (json) PrintJson(s.Out(), report);
    // Cancellation decides the status even when a calculator had already answered.
    if (report.cancelled) {
        s.Err() << ToolMessage("interrupted") << '\n';
        return kInterruptedStatus;
    }
    return report.CalculatorAnswered() ? 0 : 1;
}
