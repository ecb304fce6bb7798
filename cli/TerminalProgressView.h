#pragma once
#include <iosfwd>
#include <memory>
#include <string>

#include "link/TransferView.h"
#include "link/WaitingTransferView.h"

// The transfer view of the command-line tool: a progress bar with bytes, percent and rate
// when standard error is a terminal, the report texts with -v. Ctrl+C while it is shown
// cancels the transfer as the dialog's Cancel button does.
class TTerminalProgressView : public kalix::TWaitingTransferView {
  public:
    TTerminalProgressView(std::ostream& err, bool verbose, bool drawBar);
    ~TTerminalProgressView() override;

    // Of the last transfer shown.
    bool Cancelled() const { return cancelled_; }
    const std::string& LastError() const { return lastError_; }

    // The transfer's outcome, which only its caller knows (a block that failed once may still
    // arrive): a success ends the bar at 100 %.
    void Finish(bool succeeded);
    // Ends a bar's line, so that other text starts on a line of its own.
    void EndLine();

  protected:
    void Shown(const std::string& caption) override;
    void Reported(const std::string& text, int kind, int position, int total) override;
    void Closed(int modalResult) override;

  private:
    void DrawBar(int position, int total);
    // "Copying FastLib [####   ] 2048/3810 bytes  53% 1024 bytes/s", without the line's end.
    std::string ProgressLine(int position, int total, bool withBar) const;

    std::ostream& err_;
    bool verbose_;
    bool drawBar_;
    bool barShown_ = false;
    std::size_t barLength_ = 0;  // of the bar's line as last drawn
    bool cancelled_ = false;
    std::string caption_;
    std::string lastError_;
    int total_ = 0;  // of the last progress report
    long long startMs_ = 0;
};

// Writes to standard error; draws the bar only when standard error is a terminal and quiet
// is not asked for.
std::unique_ptr<kalix::ITransferView> MakeTerminalProgressView(bool verbose, bool quiet);
