#include "cli/ClassSet.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string_view>
#include <thread>

#include "backup/Backup.h"
#include "cli/Await.h"
#include "cli/ClassSetTable.h"
#include "cli/CommandTable.h"
#include "cli/ControlEscapes.h"
#include "cli/FailureText.h"
#include "cli/InterruptCatcher.h"
#include "cli/JsonText.h"
#include "cli/LabelledStream.h"
#include "cli/Options.h"
#include "cli/TerminalProgressView.h"
#include "cli/ToolSession.h"
#include "session/CallbackQueue.h"
#include "session/Seats.h"
#include "session/Session.h"
#include "session/Vocabulary.h"
#include "support/Utils.h"

namespace session = kalix::session;
namespace fs = std::filesystem;

namespace {

// What runs on a class set; mv and ports are one calculator's, or none's, business.
constexpr std::array<std::string_view, 9> kClassSetCommands = {
    "version", "mem", "ls", "get", "put", "rm", "mkdir", "backup", "restore"};

// The bytes a calculator's transfers moved, counted from the session's reports on the way to
// the progress view.
class ByteTally {
  public:
    session::Observer Wrap(session::Observer inner) {
        session::Observer o = inner;
        o.transferStarted = [this, next = inner.transferStarted](const std::string& caption) {
            position_ = total_ = 0;
            if (next) next(caption);
        };
        o.transferReport = [this, next = inner.transferReport](const session::TransferReport& r) {
            if (r.kind == kalix::session::rkProgress) {
                position_ = r.position;
                total_ = r.total;
            }
            if (next) next(r);
        };
        o.transferEnded = [this, next = inner.transferEnded](bool completed) {
            // The last report comes as the last block starts: a completed transfer moved all.
            bytes_ += completed ? total_ : position_;
            position_ = total_ = 0;
            if (next) next(completed);
        };
        return o;
    }
    long long Bytes() const { return bytes_; }

  private:
    long long bytes_ = 0;
    int position_ = 0, total_ = 0;
};

// The ports of -p, probed (all) or as given.
struct Plan {
    std::vector<session::Seat> seats;
    bool probing = false;  // a port without a calculator is none of the set, not a failure
};

std::vector<std::string> PortsOf(const Options& o, const session::PortLister& lister) {
    if (o.allPorts) return session::PortsToProbe(lister());
    return o.ports;
}

// get's destination folder as the command reads it, and the words without its old form's
// last word.
struct GetDestination {
    fs::path folder;
    std::vector<std::string> names;
};

GetDestination GetDestinationOf(const CommandArguments& args) {
    GetDestination d{args.Has("-d") ? fs::path(args.Value("-d")) : fs::path("."), args.plain};
    if (!args.Has("-d") && d.names.size() >= 2 && fs::is_directory(d.names.back())) {
        d.folder = d.names.back();
        d.names.pop_back();
    }
    return d;
}

// Refuses, before any line opens, what would fail on every calculator the same way.
void CheckBeforeOpening(const Options& o) {
    const std::string command = o.command->name;
    if (command == "get") {
        const fs::path folder = GetDestinationOf(o.args).folder;
        if (!fs::is_directory(folder)) session::Refuse("No folder " + folder.string());
    }
    if (command == "put")
        for (const std::string& file : o.args.plain)
            if (!fs::is_regular_file(file))
                session::Refuse("No file " + file, session::ErrorKind::PcFile);
    if (command == "restore" && !fs::is_directory(o.args.plain[0]))
        session::Refuse("No folder " + o.args.plain[0]);
}

// The command's words for one calculator: what get and backup write goes to DEST/LABEL, and
// restore takes SRC/LABEL when the backup holds one per calculator.
CommandArguments ArgumentsFor(const Options& o, const session::Seat& seat) {
    CommandArguments args = o.args;
    const std::string folder = session::FolderNameOf(seat.label);
    const std::string command = o.command->name;
    if (command == "get") {
        const GetDestination d = GetDestinationOf(o.args);
        const fs::path own = d.folder / folder;
        fs::create_directories(own);
        args.plain = d.names;
        args.given["-d"] = own.string();
    } else if (command == "backup" && !o.args.Has("--verify")) {
        args.plain.back() = (fs::path(args.plain.back()) / folder).string();
    } else if (command == "backup" || command == "restore") {
        // A verify of a class set's backup, or a restore of one, takes each calculator's own.
        std::string& source = command == "backup" ? args.plain.back() : args.plain[0];
        const fs::path own = fs::path(source) / folder;
        if (fs::exists(own / kalix::backup::kManifestName)) source = own.string();
    }
    return args;
}

// Whether the command's output is a JSON document: then each calculator's goes into one.
bool JsonOutput(const Options& o) {
    return o.args.Has("--json");
}

// One calculator's run on a thread of its own: opens its line, runs the command's handler. Its
// output is labelled, or kept for the one JSON document of all.
class SeatRun {
  public:
    SeatRun(const Options& o, const session::Seat& seat, bool probing, std::ostream& out,
            std::ostream& err, std::mutex& outLock, std::mutex& errLock)
        : o_(o),
          seat_(seat),
          probing_(probing),
          out_(JsonOutput(o) ? kept_ : out, JsonOutput(o) ? "" : Label(seat),
               JsonOutput(o) ? keptLock_ : outLock),
          err_(err, Label(seat), errLock) {
        outcome_.label = seat.label;
        outcome_.port = seat.port;
    }

    void Run() {
        const auto start = std::chrono::steady_clock::now();
        // Declared in this order so that the session, whose worker reports to the view and the
        // queue, goes first.
        session::CallbackQueue queue;
        TTerminalProgressView progress(err_, o_.verbose, false);
        ByteTally tally;
        session::Session calculator(
            [&queue](std::function<void()> call) { queue.Post(std::move(call)); },
            tally.Wrap(progress.Observer()));
        CliContext ctx{calculator, queue, progress, {}, out_, err_, o_.verbose};
        try {
            ctx.connection = Await<session::ConnectionInfo>(
                ctx, [&](session::Callback<session::ConnectionInfo> done) {
                    return calculator.Connect(seat_.port, o_.speed, std::move(done));
                });
        } catch (const session::Error& e) {
            if (probing_ && e.Kind() != session::ErrorKind::Cancelled) {
                outcome_.found = false;
                if (o_.verbose) err_ << "no calculator answers here" << std::endl;
                return;
            }
            Failed(session::ErrorOf(std::current_exception()), start);
            return;
        }
        try {
            const int status =
                std::get<CalculatorHandler>(o_.command->handler)(ctx, ArgumentsFor(o_, seat_));
            if (status != 0)
                outcome_.failure = session::Error(session::ErrorKind::Other,
                                                  "Ended with status " + std::to_string(status));
        } catch (...) {
            outcome_.failure = session::ErrorOf(std::current_exception());
        }
        outcome_.bytes = tally.Bytes();
        outcome_.seconds = Since(start);
    }

    const SeatOutcome& Outcome() const { return outcome_; }
    // What the command wrote, when it was kept.
    std::string Kept() {
        out_.flush();
        return kept_.str();
    }

  private:
    static std::string Label(const session::Seat& seat) {
        return "[" + EscapeControls(seat.label) + "] ";
    }
    static double Since(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    void Failed(session::Error error, std::chrono::steady_clock::time_point start) {
        outcome_.failure = std::move(error);
        outcome_.seconds = Since(start);
    }

    const Options& o_;
    session::Seat seat_;
    bool probing_;
    std::ostringstream kept_;
    std::mutex keptLock_;
    LabelledStream out_, err_;
    SeatOutcome outcome_;
};

// {"LABEL": {"port": ..., "result": ..., "seconds": ..., "bytes": ..., "output": <the
// command's own JSON> or "error": TEXT}, ...}: one document for a script to read.
void WriteJsonDocument(std::ostream& out, const std::vector<SeatOutcome>& outcomes,
                       const std::vector<std::string>& kept, std::string_view command) {
    out << '{';
    const char* separator = "\n";
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const SeatOutcome& o = outcomes[i];
        if (!o.found) continue;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", o.seconds);
        out << separator << "  " << JsonString(o.label) << ": {\"port\": " << JsonString(o.port)
            << ", \"result\": " << JsonString(ResultWords(o)) << ", \"seconds\": " << seconds
            << ", \"bytes\": " << o.bytes;
        if (o.failure) {
            out << ", \"error\": " << JsonString(FailureText(*o.failure, command)) << '}';
        } else {
            std::string own = kept[i];
            while (!own.empty() && (own.back() == '\n' || own.back() == ' ')) own.pop_back();
            out << ", \"output\": " << (own.empty() ? "null" : ReplaceAll(own, "\n", "\n    "))
                << '}';
        }
        separator = ",\n";
    }
    out << "\n}\n";
}

}  // namespace

bool IsClassSet(const Options& o) {
    return o.allPorts || !o.ports.empty();
}

void CheckClassSetOptions(const Options& o) {
    if (!IsClassSet(o)) {
        if (!o.labelsFile.empty())
            throw UsageError("--labels goes with several ports (-p PORT,PORT,... or -p all)");
        return;
    }
    if (o.demo) throw UsageError("--demo is one calculator; it cannot go with several ports");
    if (o.batch) throw UsageError("A batch (-b) runs on one calculator, not on several ports");
    if (!o.command) return;
    if (std::ranges::find(kClassSetCommands, std::string_view(o.command->name)) ==
        kClassSetCommands.end())
        throw UsageError("The command " + std::string(o.command->name) +
                         " does not run on several calculators");
    if (std::string_view(o.command->name) == "get" && o.args.Has("-o"))
        throw UsageError(
            "With several calculators, -o FILE cannot name one file for all: -d DEST holds a "
            "folder for each");
}

int RunClassSet(const Options& o, std::ostream& out, std::ostream& err,
                const session::PortLister& lister) {
    const session::SeatLabels labels =
        o.labelsFile.empty() ? session::SeatLabels() : session::SeatLabels::Read(o.labelsFile);
    CheckBeforeOpening(o);
    const std::vector<session::Seat> seats = session::SeatsOf(PortsOf(o, lister), labels);

    std::mutex outLock, errLock;
    std::vector<std::unique_ptr<SeatRun>> runs;
    for (const session::Seat& seat : seats)
        runs.push_back(std::make_unique<SeatRun>(o, seat, o.allPorts, out, err, outLock, errLock));
    {
        std::vector<std::jthread> threads;
        for (const auto& run : runs) threads.emplace_back([&run] { run->Run(); });
    }

    std::vector<SeatOutcome> outcomes;
    std::vector<std::string> kept;
    for (const auto& run : runs) {
        outcomes.push_back(run->Outcome());
        kept.push_back(run->Kept());
    }
    if (std::ranges::none_of(outcomes, &SeatOutcome::found))
        throw session::Error(session::ErrorKind::NoAnswer,
                             "No device connected. Check you are in Xmodem server (RShift "
                             "RightArrow)");
    if (JsonOutput(o))
        WriteJsonDocument(out, outcomes, kept, o.command->name);
    else
        WriteOutcomeTable(out, outcomes);
    out << std::flush;
    int failed = 0;
    for (const SeatOutcome& outcome : outcomes) {
        if (!outcome.found || !outcome.failure) continue;
        ++failed;
        err << ToolMessage(FailureText(*outcome.failure, o.command->name), outcome.label + ": ")
            << '\n';
    }
    const std::size_t found = std::ranges::count(outcomes, true, &SeatOutcome::found);
    if (failed > 0)
        err << ToolMessage(std::to_string(failed) + " of " + std::to_string(found) +
                           " calculators failed")
            << '\n';
    if (InterruptCatcher::Interrupted()) {
        err << ToolMessage(InterruptCatcher::Text()) << '\n';
        return InterruptCatcher::ExitStatus();
    }
    return failed > 0 ? 1 : 0;
}

int RunClassSet(const Options& o, std::ostream& out, std::ostream& err) {
    return RunClassSet(o, out, err, kalix::session::ListCommPorts);
}
