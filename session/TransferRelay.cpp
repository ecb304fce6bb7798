/*
 * Turns a transfer's start, reports and end into observer calls handed to post_. Started opens the
 * transfer by setting shown_; the first done or stopped report clears it, so transferEnded is
 * posted at most once per Started.
 */
#include "session/TransferRelay.h"

namespace kalix::session {

void TransferRelay::Started(const std::string& caption, TransferDirection direction) {
    caption_ = caption;
    direction_ = direction;
    shown_ = true;
    if (observer_.transferStarted)
        post_([call = observer_.transferStarted, caption] { call(caption); });
}

void TransferRelay::Reported(const std::string& text, int kind, int position, int total) {
    if (!shown_) return;  // reports after the end or a stop are nobody's
    const bool stopped = stop_.stop_requested();
    if (kind == ReportKind::rkDone || stopped) {
        shown_ = false;
        if (stopped && onStop) onStop();
        // A done report that arrives after a stop request still ends the transfer as false.
        if (observer_.transferEnded)
            post_([call = observer_.transferEnded, completed = !stopped] { call(completed); });
        return;
    }
    if (!observer_.transferReport) return;
    TransferReport report{caption_, text,  static_cast<ReportKind>(kind),
                          position, total, direction_};
    post_([call = observer_.transferReport, report] { call(report); });
}

}  // namespace kalix::session
