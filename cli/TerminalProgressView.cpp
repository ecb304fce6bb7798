#include "cli/TerminalProgressView.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>

#include "cli/InterruptCatcher.h"
#include "link/Blocks.h"
#include "platform/Clock.h"
#include "support/Utils.h"

using kalix::ITransferView;
using kalix::rkDone;
using kalix::rkError;
using kalix::rkProgress;

namespace {

constexpr int kBarWidth = 30;

// On the link's clock, so that the rate shown is the line's whatever pace the clock runs at.
long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(platform::Clock::now().time_since_epoch()).count();
}

}  // namespace

TTerminalProgressView::TTerminalProgressView(std::ostream& err, bool verbose, bool drawBar)
    : err_(err), verbose_(verbose), drawBar_(drawBar) {}

TTerminalProgressView::~TTerminalProgressView() {
    CancelOnInterrupt(nullptr);  // while the whole view can still take a cancel
    EndLine();
}

void TTerminalProgressView::Shown(const std::string& caption) {
    EndLine();
    caption_ = caption;
    cancelled_ = false;
    lastError_.clear();
    total_ = 0;
    startMs_ = NowMs();
    endMs_ = 0;
    CancelOnInterrupt(this);
    // Ctrl+C between the transfer's start and this view cancels it too.
    if (InterruptCatcher::Interrupted()) RequestCancel();
}

void TTerminalProgressView::Reported(const std::string& text, int kind, int position, int total) {
    if (kind == rkDone) return;
    if (kind == rkError) lastError_ = text;
    if (kind == rkProgress) {
        total_ = total;
        if (drawBar_ && total > 0) {
            DrawBar(position, total);
        } else if (verbose_ && total > 0) {
            err_ << ProgressLine(position, total, false) << std::endl;
        }
        return;
    }
    if (!verbose_) return;
    EndLine();
    err_ << ReplaceAll(text, "\r\n", "\n") << std::endl;
}

void TTerminalProgressView::Closed(int modalResult) {
    endMs_ = NowMs();  // the settling after the transfer is no part of its rate
    cancelled_ = modalResult == mrCancel;
    if (cancelled_) {
        EndLine();
        // The transfer now winds down (the calculator gets its CANs, the partial file goes):
        // a second Ctrl+C must not cut that short, so the view keeps it until it goes.
        err_ << "Cancelling ..." << std::endl;
        return;
    }
    CancelOnInterrupt(nullptr);
}

void TTerminalProgressView::Finish(bool succeeded) {
    // The last report comes as the last block starts: the bar would stop short of the end.
    if (succeeded && total_ > 0) {
        if (barShown_)
            DrawBar(total_, total_);
        else if (verbose_ && !drawBar_)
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

std::unique_ptr<ITransferView> MakeTerminalProgressView(bool verbose, bool quiet) {
    return std::make_unique<TTerminalProgressView>(std::cerr, verbose,
                                                   !quiet && ::isatty(STDERR_FILENO));
}
