#pragma once
// A transfer view without a window: ShowTransfer waits, serving the thread's reports, until
// the thread's last report or a cancel (RequestCancel, or a stop asked of the operation the
// calling thread runs). Views that display something derive from it.
#include <atomic>
#include <string>

#include "link/TransferView.h"

namespace kalix {

class TWaitingTransferView : public ITransferView {
  public:
    int ShowTransfer(const std::string& caption, bool showCancel) override;
    void UpdateProgress(const std::string& text, int kind, int position, int total) override;
    // Ends a running ShowTransfer with mrCancel; safe from any thread or a signal handler.
    void RequestCancel() { cancelRequested_ = true; }
    bool Visible() const { return visible_; }

  protected:
    // Called for every report while the view is shown, rkDone included.
    virtual void Shown(const std::string& caption) { (void)caption; }
    virtual void Reported(const std::string& text, int kind, int position, int total) {
        (void)text, (void)kind, (void)position, (void)total;
    }
    virtual void Closed(int modalResult) { (void)modalResult; }

  private:
    bool visible_ = false;
    bool done_ = false;
    std::atomic<bool> cancelRequested_{false};
};

}  // namespace kalix
