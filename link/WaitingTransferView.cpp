#include "link/WaitingTransferView.h"

#include <chrono>

#include "link/Blocks.h"
#include "platform/Cancel.h"
#include "platform/Thread.h"

namespace kalix {

int TWaitingTransferView::ShowTransfer(const std::string& caption, bool /*showCancel*/) {
    visible_ = true;
    done_ = false;
    cancelRequested_ = false;
    Shown(caption);
    // A stop asked of the thread's operation ends the transfer as a cancel does.
    while (!done_ && !cancelRequested_ && !platform::CurrentStopToken().stop_requested())
        platform::CheckSynchronize(std::chrono::milliseconds(50));
    visible_ = false;
    const int result = done_ ? mrOk : mrCancel;
    Closed(result);
    return result;
}

void TWaitingTransferView::UpdateProgress(const std::string& text, int kind, int position,
                                          int total) {
    if (!visible_) return;  // reports before showing or after a cancel are dropped
    Reported(text, kind, position, total);
    if (kind == rkDone) done_ = true;
}

}  // namespace kalix
