#pragma once
// A transfer's caption and reports on their way to the front end: each goes through the
// session's Deliver, and the transfer ends for the front end at its last report, or at the
// first one after the operation was asked to stop (the line winds down after that unseen).
#include <functional>
#include <stop_token>
#include <string>

#include "session/Session.h"

namespace kalix::session {

class TransferRelay {
  public:
    using Post = std::function<void(std::function<void()>)>;
    TransferRelay(Post post, const Observer& observer, std::stop_token stop)
        : post_(std::move(post)), observer_(observer), stop_(std::move(stop)) {}

    void Started(const std::string& caption, TransferDirection direction);
    void Reported(const std::string& text, int kind, int position, int total);
    // Called on the worker when the transfer ends for a stop, as the owed wind-down begins.
    std::function<void()> onStop;

  private:
    Post post_;
    const Observer& observer_;
    std::stop_token stop_;
    std::string caption_;
    TransferDirection direction_ = TransferDirection::FromCalculator;
    bool shown_ = false;
};

}  // namespace kalix::session
