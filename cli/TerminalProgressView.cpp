#include "cli/TerminalProgressView.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>

#include "cli/ControlEscapes.h"
#include "platform/Clock.h"
#include "session/Vocabulary.h"
#include "support/Utils.h"

using kalix::session::rkDone;
using kalix::session::rkProgress;
using kalix::session::TransferReport;

namespace {

constexpr int kBarWidth = 30;

// On the link's clock, so that the rate shown is the line's whatever pace the clock runs at.
long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(platform::Clock::now().time_since_epoch()).count();
}

// A status text on its lines: the link's texts break them with CR LF, and any other control
// character (of a name) is shown escaped.
std::string Shown(const std::string& text) {
    std::string shown;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find("\r\n", start);
        shown += EscapeControls(text.substr(start, end - start));
        if (end == std::string::npos) return shown;
        shown += '\n';
        start = end + 2;
    }
}

}  // namespace

TTerminalProgressView::TTerminalProgressView(std::ostream& err, bool verbose, bool drawBar)
    : err_(err), verbose_(verbose), drawBar_(drawBar) {}

TTerminalProgressView::~TTerminalProgressView() {
    EndLine();
}

kalix::session::Observer TTerminalProgressView::Observer() {
    kalix::session::Observer o;
    if (verbose_) o.status = [this](const std::string& text) { Status(text); };
    o.transferStarted = [this](const std::string& caption) { Started(caption); };
    o.transferReport = [this](const TransferReport& report) { Reported(report); };
    o.transferEnded = [this](bool completed) { Ended(completed); };
    o.transferCounted = [this](const kalix::session::TransferCounts& c) { Count(c); };
    o.notice = [this](const std::string& text) { Status(text); };
    o.job = [this](const kalix::backup::TJobProgress& progress) {
        if (job_) job_->JobProgress(progress);
    };
    return o;
}

void TTerminalProgressView::Status(const std::string& text) {
    EndLine();
    err_ << Shown(text) << std::endl;
}

void TTerminalProgressView::Started(const std::string& caption) {
    // An operation goes on to its next transfer only when the one before succeeded.
    if (unfinished_) Finish(true);
    EndLine();
    caption_ = caption;
    total_ = 0;
    startMs_ = NowMs();
    endMs_ = 0;
    ++started_;
}

void TTerminalProgressView::Reported(const TransferReport& report) {
    if (report.kind == rkDone) return;
    if (report.kind == rkProgress) {
        total_ = report.total;
        if (Bar() && report.total > 0) {
            DrawBar(report.position, report.total);
        } else if (verbose_ && report.total > 0) {
            err_ << ProgressLine(report.position, report.total, false) << std::endl;
        }
        return;
    }
    if (!verbose_) return;
    EndLine();
    err_ << Shown(report.text) << std::endl;
}

void TTerminalProgressView::Ended(bool completed) {
    endMs_ = NowMs();  // the settling after the transfer is no part of its rate
    if (completed) {
        unfinished_ = true;
        return;
    }
    // A cancel: the transfer now winds down (the calculator gets its CANs, the partial file
    // goes), which takes a moment.
    EndLine();
    err_ << "Cancelling ..." << std::endl;
}

void TTerminalProgressView::Count(const kalix::session::TransferCounts& counts) {
    counted_.push_back(counts);
    if (!verbose_) return;
    // After the bar of a transfer that succeeded has reached its end.
    if (unfinished_ && counts.succeeded) Finish(true);
    EndLine();
    err_ << "Line: " << counts.blocksSentAgain
         << (counts.blocksSentAgain == 1 ? " block" : " blocks") << " sent again, " << counts.naks
         << (counts.naks == 1 ? " NAK" : " NAKs");
    if (counts.attempt > 1) err_ << " (try " << counts.attempt << ")";
    err_ << std::endl;
}

void TTerminalProgressView::OperationEnded(bool succeeded) {
    if (unfinished_) Finish(succeeded);
}

void TTerminalProgressView::Finish(bool succeeded) {
    unfinished_ = false;
    // The last report comes as the last block starts: the bar would stop short of the end.
    if (succeeded && total_ > 0) {
        if (barShown_)
            DrawBar(total_, total_);
        else if (verbose_ && !Bar())
            err_ << ProgressLine(total_, total_, false) << std::endl;
    }
    EndLine();
}

void TTerminalProgressView::DrawBar(int position, int total) {
    std::string line = ProgressLine(position, total, true);
    // A shorter line (a rate of fewer digits) must not leave the end of the longer one.
    const std::size_t length = line.size();
    if (barShown_ && length < barLength_) line.append(barLength_ - length, ' ');
    err_ << '\r' << line << std::flush;
    barShown_ = true;
    barLength_ = length;
}

void TTerminalProgressView::EndLine() {
    if (!barShown_) return;
    err_ << '\n' << std::flush;
    barShown_ = false;
    barLength_ = 0;
}

std::string TTerminalProgressView::ProgressLine(int position, int total, bool withBar) const {
    const double fraction = std::min(1.0, static_cast<double>(position) / total);
    const long long elapsed = (endMs_ ? endMs_ : NowMs()) - startMs_;
    const long long rate = elapsed > 0 ? position * 1000LL / elapsed : 0;
    std::string bar;
    if (withBar) {
        const auto filled = static_cast<std::size_t>(fraction * kBarWidth);
        bar = " [" + std::string(filled, '#') + std::string(kBarWidth - filled, ' ') + "]";
    }
    char line[200];
    std::snprintf(line, sizeof line, "%s%s %d/%d bytes %3d%% %lld bytes/s", caption_.c_str(),
                  bar.c_str(), position, total, static_cast<int>(fraction * 100), rate);
    return line;
}

std::unique_ptr<TTerminalProgressView> MakeTerminalProgressView(std::ostream& err, bool verbose,
                                                                bool quiet) {
    return std::make_unique<TTerminalProgressView>(err, verbose, !quiet && ::isatty(STDERR_FILENO));
}
