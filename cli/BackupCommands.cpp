// mkdir, backup and restore: a new directory, and whole trees both ways through the backup
// layer, with one progress line for the whole job on a terminal instead of a bar per object.
#include "cli/BackupCommands.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>

#include "backup/Backup.h"
#include "cli/Await.h"
#include "cli/DirectoryPath.h"
#include "cli/TerminalProgressView.h"

using kalix::session::Callback;
using kalix::session::Error;
using kalix::session::ErrorKind;
using namespace kalix::backup;

namespace {

// "GAMES/CHESS" as calculator names; "" and "/" are the top.
TCalcPath CalculatorPath(const std::string& typed) {
    TCalcPath path;
    std::istringstream names(typed);
    for (std::string name; std::getline(names, name, '/');)
        if (!name.empty()) path.push_back(ToCalculatorName(name));
    return path;
}

// "Backing up 3/15 objects, 2048/6831 bytes, 30%, 0:42 left" on one line of a terminal.
class TJobLine : public IJobProgress {
  public:
    TJobLine(std::ostream& err, std::string verb, bool draw)
        : err_(err), verb_(std::move(verb)), draw_(draw) {}
    ~TJobLine() override { End(); }

    void JobProgress(const TJobProgress& p) override {
        last_ = p;
        if (!draw_) return;
        const int percent =
            p.bytesTotal > 0 ? static_cast<int>(p.bytesDone * 100 / p.bytesTotal) : 100;
        char left[32] = "";
        if (p.secondsLeft >= 0) {
            const long s = static_cast<long>(p.secondsLeft + 0.5);
            std::snprintf(left, sizeof left, ", %ld:%02ld left", s / 60, s % 60);
        }
        char line[200];
        std::snprintf(line, sizeof line, "%s %d/%d objects, %lld/%lld bytes, %d%%%s", verb_.c_str(),
                      p.object, p.objects, static_cast<long long>(p.bytesDone),
                      static_cast<long long>(p.bytesTotal), percent, left);
        std::string text = line;
        // A shorter line must not leave the end of the longer one.
        if (text.size() < shown_) text.append(shown_ - text.size(), ' ');
        err_ << '\r' << text << std::flush;
        shown_ = std::string(line).size();
    }
    void End() {
        if (shown_ == 0) return;
        err_ << '\n' << std::flush;
        shown_ = 0;
    }
    const TJobProgress& Last() const { return last_; }

  private:
    std::ostream& err_;
    std::string verb_;
    bool draw_;
    std::size_t shown_ = 0;
    TJobProgress last_;
};

// For the job, the progress view draws no bar per object: the job's line stands for it.
class TJobViews {
  public:
    TJobViews(CliContext& ctx, const std::string& verb) : ctx_(ctx) {
        line_ = std::make_unique<TJobLine>(ctx.err, verb, ctx.progress.DrawsBar());
        ctx.progress.ShowJob(line_.get());
    }
    ~TJobViews() { ctx_.progress.ShowJob(nullptr); }
    TJobLine& Line() { return *line_; }

  private:
    CliContext& ctx_;
    std::unique_ptr<TJobLine> line_;
};

// Runs the job that `start` begins; a cancel says how far it came.
template <class Start>
TJobResult RunJob(CliContext& ctx, TJobViews& views, const std::string& what, Start start) {
    try {
        return Await<TJobResult>(ctx, start);
    } catch (const Error& e) {
        const TJobProgress& at = views.Line().Last();
        if (e.Kind() != ErrorKind::Cancelled || at.object == 0) throw;
        views.Line().End();
        throw Error(ErrorKind::Cancelled,
                    what + " was cancelled at object " + std::to_string(at.object) + " of " +
                        std::to_string(at.objects) +
                        "; what arrived whole is kept, and the next run completes it",
                    false);
    }
}

void Summarize(CliContext& ctx, const TJobResult& r, const char* verb) {
    ctx.out << r.objects << " objects: " << r.transferred << ' ' << verb;
    if (r.unchanged > 0) ctx.out << ", " << r.unchanged << " unchanged";
    ctx.out << '\n';
}

}  // namespace

int MakeCalculatorDirectory(CliContext& ctx, const CommandArguments& args) {
    const auto [dirPath, name] = SplitObjectPath(args.plain[0]);
    const std::string calcName = ToCalculatorName(name);
    const kalix::session::Folder folder = FolderOf(dirPath);
    Await<kalix::session::Listing>(ctx, [&](Callback<kalix::session::Listing> done) {
        return ctx.session.MakeFolder(folder, calcName, std::move(done));
    });
    return 0;
}

int BackUpCalculator(CliContext& ctx, const CommandArguments& args) {
    TBackupOptions options;
    if (args.plain.size() == 2) options.top = CalculatorPath(args.plain[0]);
    options.destination = args.plain.back();
    options.full = args.Has("--full");
    TJobViews views(ctx, "Backing up");
    const TJobResult r = RunJob(ctx, views, "The backup", [&](Callback<TJobResult> done) {
        return ctx.session.Backup(options, std::move(done));
    });
    views.Line().End();
    Summarize(ctx, r, "fetched");
    return 0;
}

int RestoreBackup(CliContext& ctx, const CommandArguments& args) {
    TRestoreOptions options;
    options.source = args.plain[0];
    if (args.Has("-d")) options.target = CalculatorPath(args.Value("-d"));
    options.replace = args.Has("--replace");
    TJobViews views(ctx, "Restoring");
    const TJobResult r = RunJob(ctx, views, "The restore", [&](Callback<TJobResult> done) {
        return ctx.session.Restore(options, std::move(done));
    });
    views.Line().End();
    Summarize(ctx, r, "sent");
    return 0;
}
