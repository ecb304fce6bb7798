#include "cli/TerminalProgressView.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>

#include "link/Blocks.h"
#include "support/Utils.h"

using kalix::ITransferView;
using kalix::rkDone;
using kalix::rkError;
using kalix::rkProgress;

namespace {

constexpr int kBarWidth = 30;

long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string OneLine(const std::string& text) {
    return ReplaceAll(text, "\r\n", "  ");
}

}  // namespace

TTerminalProgressView::TTerminalProgressView(std::ostream& err, bool verbose, bool drawBar)
    : err_(err), verbose_(verbose), drawBar_(drawBar) {}

TTerminalProgressView::~TTerminalProgressView() {
    interrupt_.Release();  // while the whole view can still take a cancel
}

void TTerminalProgressView::Shown(const std::string& caption) {
    caption_ = caption;
    cancelled_ = false;
    lastError_.clear();
    barShown_ = false;
    startMs_ = NowMs();
    interrupt_.Catch(*this);
}

void TTerminalProgressView::Reported(const std::string& text, int kind, int position, int total) {
    if (kind == rkDone) return;
    if (kind == rkError) lastError_ = text;
    if (kind == rkProgress && drawBar_) {
        DrawBar(position, total);
        return;
    }
    if (!verbose_) return;
    EndBarLine();
    err_ << (kind == rkProgress ? OneLine(text) : ReplaceAll(text, "\r\n", "\n")) << std::endl;
}

void TTerminalProgressView::Closed(int modalResult) {
    EndBarLine();
    cancelled_ = modalResult == mrCancel;
    if (cancelled_) {
        // The transfer now winds down (the calculator gets its CANs, the partial file goes):
        // a second Ctrl+C must not cut that short, so the handler stays until the view goes.
        err_ << "Cancelling ..." << std::endl;
        return;
    }
    interrupt_.Release();
}

void TTerminalProgressView::DrawBar(int position, int total) {
    if (total <= 0) return;
    const double fraction = std::min(1.0, static_cast<double>(position) / total);
    const int filled = static_cast<int>(fraction * kBarWidth);
    const long long elapsed = NowMs() - startMs_;
    const long long rate = elapsed > 0 ? position * 1000LL / elapsed : 0;
    char line[160];
    std::snprintf(line, sizeof line, "\r%s [%-*s] %d/%d bytes %3d%% %lld byte/s", caption_.c_str(),
                  kBarWidth, std::string(static_cast<std::size_t>(filled), '#').c_str(), position,
                  total, static_cast<int>(fraction * 100), rate);
    err_ << line << std::flush;
    barShown_ = true;
}

void TTerminalProgressView::EndBarLine() {
    if (!barShown_) return;
    err_ << '\n';
    barShown_ = false;
}

std::unique_ptr<ITransferView> MakeTerminalProgressView(bool verbose) {
    return std::make_unique<TTerminalProgressView>(std::cerr, verbose, ::isatty(STDERR_FILENO));
}
