#include "session/TransferRelay.h"

#include <stop_token>

#include "platform/Cancel.h"

namespace kalix::session {

int TransferRelay::ShowTransfer(const std::string& caption, bool showCancel) {
    const std::stop_callback cancel(platform::CurrentStopToken(), [this] { RequestCancel(); });
    return TWaitingTransferView::ShowTransfer(caption, showCancel);
}

void TransferRelay::Shown(const std::string& caption) {
    // A stop asked for before the view was shown reached a view that forgets it when it shows.
    if (platform::CurrentStopToken().stop_requested()) RequestCancel();
    caption_ = caption;
    if (observer_.transferStarted)
        post_([call = observer_.transferStarted, caption] { call(caption); });
}

void TransferRelay::Reported(const std::string& text, int kind, int position, int total) {
    if (!observer_.transferReport) return;
    TransferReport report{caption_, text, kind, position, total};
    post_([call = observer_.transferReport, report] { call(report); });
}

void TransferRelay::Closed(int modalResult) {
    if (observer_.transferEnded)
        post_([call = observer_.transferEnded, modalResult] { call(modalResult == mrOk); });
}

}  // namespace kalix::session
