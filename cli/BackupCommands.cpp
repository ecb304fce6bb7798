// mkdir, backup and restore: a new directory, and whole trees both ways through the backup
// layer (and compared with a backup), with one progress line for the whole job on a terminal
// instead of a bar per object.
#include "cli/BackupCommands.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "backup/Backup.h"
#include "backup/JobText.h"
#include "cli/Await.h"
#include "cli/ControlEscapes.h"
#include "cli/DirectoryPath.h"
#include "cli/Options.h"
#include "cli/TerminalProgressView.h"

using kalix::session::Callback;
using kalix::session::Error;
using kalix::session::ErrorKind;
using namespace kalix::backup;

namespace {

// A restore that would store over objects refuses with the option that would let it.
std::optional<TExisting> RefuseExisting(const std::vector<std::string>& existing, int) {
    std::string names;
    for (std::size_t i = 0; i < existing.size() && i < 5; ++i)
        names += (i ? ", " : "") + existing[i];
    if (existing.size() > 5) names += " and " + std::to_string(existing.size() - 5) + " more";
    throw Error(ErrorKind::Exists,
                "Already on the calculator: " + names +
                    "; nothing was sent. Add --replace to store over them, or --skip-existing "
                    "to send only the rest",
                false);
}

// The job's lines, as the window's dialog shows them, on one line of a terminal: "Object 3 of
// 15: GAMES/Hello, 2048 of 6831 bytes (29%), about 42 s left".
class TJobLine : public IJobProgress {
  public:
    TJobLine(std::ostream& err, bool draw) : err_(err), draw_(draw) {}
    ~TJobLine() override { End(); }

    void JobProgress(const TJobProgress& p) override {
        last_ = p;
        if (!draw_) return;
        std::string text = JobLine(p);
        if (const std::string bytes = BytesLine(p); !bytes.empty()) text += ", " + bytes;
        text = EscapeControls(text);  // it names the calculator's objects
        const std::size_t length = text.size();
        // A shorter line must not leave the end of the longer one.
        if (length < shown_) text.append(shown_ - length, ' ');
        err_ << '\r' << text << std::flush;
        shown_ = length;
    }
    void End() {
        if (shown_ == 0) return;
        err_ << '\n' << std::flush;
        shown_ = 0;
    }
    const TJobProgress& Last() const { return last_; }

  private:
    std::ostream& err_;
    bool draw_;
    std::size_t shown_ = 0;
    TJobProgress last_;
};

// For the job, the progress view draws no bar per object: the job's line stands for it.
class TJobViews {
  public:
    explicit TJobViews(CliContext& ctx) : ctx_(ctx) {
        line_ = std::make_unique<TJobLine>(ctx.err, ctx.progress.DrawsBar());
        ctx.progress.ShowJob(line_.get());
    }
    ~TJobViews() { ctx_.progress.ShowJob(nullptr); }
    TJobLine& Line() { return *line_; }

  private:
    CliContext& ctx_;
    std::unique_ptr<TJobLine> line_;
};

// Runs the job that `start` begins; a cancel says how far it came ("The backup was cancelled
// at object 3 of 15") and then `afterwards`.
template <class Start>
TJobResult RunJob(CliContext& ctx, TJobViews& views, const std::string& what,
                  const std::string& afterwards, Start start) {
    try {
        const TJobResult r = Await<TJobResult>(ctx, start);
        views.Line().End();
        return r;
    } catch (const Error& e) {
        views.Line().End();
        const TJobProgress& at = views.Line().Last();
        if (e.Kind() != ErrorKind::Cancelled || at.object == 0) throw;
        throw Error(ErrorKind::Cancelled,
                    what + " was cancelled at object " + std::to_string(at.object) + " of " +
                        std::to_string(at.objects) + afterwards,
                    false);
    }
}

void Summarize(CliContext& ctx, const TJobResult& r, const char* verb) {
    ctx.out << r.objects << " objects: " << r.transferred << ' ' << verb;
    if (r.kept > 0) ctx.out << ", " << r.kept << " kept from the earlier backup without fetching";
    if (r.skipped > 0) ctx.out << ", " << r.skipped << " skipped (on the calculator already)";
    ctx.out << '\n';
}

// Each difference on a line of standard output, then the count; any difference is a failure.
int ReportDifferences(CliContext& ctx, const TJobResult& r) {
    for (const TDifference& d : r.differences) {
        ctx.out << EscapeControls(d.path) << ": " << KindText(d.kind);
        if (!d.detail.empty()) ctx.out << " (" << EscapeControls(d.detail) << ')';
        ctx.out << '\n';
    }
    ctx.out << r.objects << " objects, " << r.transferred << " fetched and compared: ";
    if (r.differences.empty()) {
        ctx.out << "the calculator matches the backup\n";
        return 0;
    }
    const std::size_t n = r.differences.size();
    ctx.out << n << (n == 1 ? " difference\n" : " differences\n");
    throw Error(ErrorKind::Other,
                "The calculator and the backup differ in " + std::to_string(n) +
                    (n == 1 ? " place" : " places"),
                false);
}

// Each object the PC could not keep on a line of standard output; any of them fails the backup,
// which has kept all the others.
int ReportNotStored(CliContext& ctx, const TJobResult& r) {
    if (r.notStored.empty()) return 0;
    for (const TNotStored& n : r.notStored)
        ctx.out << EscapeControls(ShownPath(n.path)) << ": not kept (" << EscapeControls(n.reason)
                << ")\n";
    const std::size_t n = r.notStored.size();
    throw Error(ErrorKind::Other,
                std::to_string(n) + (n == 1 ? " object" : " objects") +
                    " could not be kept on the PC; the backup holds the others and its manifest "
                    "lists " +
                    (n == 1 ? "it" : "them"),
                false);
}

}  // namespace

int MakeCalculatorDirectory(CliContext& ctx, const CommandArguments& args) {
    const auto [dirPath, name] = SplitObjectPath(args.plain[0]);
    const std::string calcName = ToCalculatorName(name);
    const kalix::session::Folder folder = FolderOf(ctx.current, dirPath);
    Await<kalix::session::Listing>(ctx, [&](Callback<kalix::session::Listing> done) {
        return ctx.session.MakeFolder(folder, calcName, std::move(done));
    });
    return 0;
}

int BackUpCalculator(CliContext& ctx, const CommandArguments& args) {
    TBackupOptions options;
    // Without DIR: the current directory, which is the top unless a shell's cd moved it.
    options.top = args.plain.size() == 2 ? FolderOf(ctx.current, args.plain[0]) : ctx.current;
    options.destination = args.plain.back();
    options.quick = args.Has("--quick");  // --full is the default
    options.verify = args.Has("--verify");
    options.partial = args.Has("--partial");
    TJobViews views(ctx);
    const TJobResult r = RunJob(
        ctx, views, options.verify ? "The verify" : "The backup",
        options.verify ? "; nothing was changed"
                       : "; what arrived whole is kept, and the next run completes it",
        [&](Callback<TJobResult> done) { return ctx.session.Backup(options, std::move(done)); });
    if (options.verify) return ReportDifferences(ctx, r);
    Summarize(ctx, r, "fetched");
    return ReportNotStored(ctx, r);
}

int RestoreBackup(CliContext& ctx, const CommandArguments& args) {
    TRestoreOptions options;
    options.source = args.plain[0];
    if (args.Has("-d")) options.target = FolderOf(ctx.current, args.Value("-d"));
    if (args.Has("--replace")) options.existing = TExisting::Replace;
    if (args.Has("--skip-existing")) options.existing = TExisting::Skip;
    if (options.existing == TExisting::Refuse) options.askExisting = RefuseExisting;
    options.verify = args.Has("--verify");
    options.partial = args.Has("--partial");
    TJobViews views(ctx);
    const TJobResult r = RunJob(
        ctx, views, options.verify ? "The verify" : "The restore",
        options.verify ? "; nothing was changed"
                       : "; what was sent whole stays, and a run with --skip-existing completes "
                         "it",
        [&](Callback<TJobResult> done) { return ctx.session.Restore(options, std::move(done)); });
    if (options.verify) return ReportDifferences(ctx, r);
    Summarize(ctx, r, "sent");
    return 0;
}

void CheckBackupWords(const CommandArguments& args) {
    if (args.Has("--verify") && (args.Has("--quick") || args.Has("--full")))
        throw UsageError("Option --verify writes nothing; it takes neither --quick nor --full");
    if (args.Has("--quick") && args.Has("--full"))
        throw UsageError("Options --quick and --full cannot go together");
    if (args.Has("--partial") && !args.Has("--verify"))
        throw UsageError(
            "Option --partial goes with --verify; a backup completes a backup that was cut short");
}

void CheckRestoreWords(const CommandArguments& args) {
    if (args.Has("--replace") && args.Has("--skip-existing"))
        throw UsageError("Options --replace and --skip-existing cannot go together");
    if (args.Has("--verify") && (args.Has("--replace") || args.Has("--skip-existing")))
        throw UsageError(
            "Option --verify sends nothing; it takes neither --replace nor --skip-existing");
}
