#pragma once
#include <iosfwd>
#include <memory>
#include <string>

#include "cli/InterruptCatcher.h"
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

  protected:
    void Shown(const std::string& caption) override;
    void Reported(const std::string& text, int kind, int position, int total) override;
    void Closed(int modalResult) override;

  private:
    void DrawBar(int position, int total);
    void EndBarLine();

    std::ostream& err_;
    bool verbose_;
    bool drawBar_;
    bool barShown_ = false;
    bool cancelled_ = false;
    InterruptCatcher interrupt_;
    std::string caption_;
    std::string lastError_;
    long long startMs_ = 0;
};

// Writes to standard error; draws the bar only when standard error is a terminal.
std::unique_ptr<kalix::ITransferView> MakeTerminalProgressView(bool verbose);
