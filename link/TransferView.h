#pragma once
// What the link needs of a progress dialog: the window's TransferDialog, the command-line tool's
// terminal view and the tests' scripted views implement it.
#include <string>

namespace kalix {

class ITransferView {
  public:
    enum { mrOk = 1, mrCancel = 2 };
    virtual ~ITransferView() = default;
    // Shows the view until the transfer's rkDone report (mrOk) or the user's cancel (mrCancel).
    // While it waits it must serve the transfer thread's synchronized reports
    // (platform::CheckSynchronize), or the thread blocks.
    virtual int ShowTransfer(const std::string& caption, bool showCancel) = 0;
    // One report of the transfer thread (kinds: rkError, rkStatus, rkProgress, rkDone).
    virtual void UpdateProgress(const std::string& text, int kind, int position, int total) = 0;
};

}  // namespace kalix
