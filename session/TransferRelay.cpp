#include "session/TransferRelay.h"

namespace kalix::session {

void TransferRelay::Shown(const std::string& caption) {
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
